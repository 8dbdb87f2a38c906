// The program ends whatever threads could not start: run as a process of its own where the
// system lets no more threads start.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

namespace tarnel::test {
namespace {

constexpr uid_t kNobody = 65534;

TEST(Exit, TheProgramEndsWhenHelperThreadsCannotStart) {
  // The thread limit holds for users without the privilege to pass it: the probe runs as one.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the probe as an unprivileged user";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit one{1, 1};  // this process alone: no thread can start
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
        ::setrlimit(RLIMIT_NPROC, &one) != 0) {
      ::_exit(90);
    }
    // The leak check of the sanitizer build needs a thread of its own.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    ::execl(TARNEL_HELPER_PROBE, TARNEL_HELPER_PROBE, static_cast<char*>(nullptr));
    ::_exit(91);
  }
  int status = 0;
  pid_t done = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((done = ::waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the program did not end";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tarnel::test
