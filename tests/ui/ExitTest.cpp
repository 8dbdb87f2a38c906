// The program ends whatever threads could not start: run as a process of its own where the
// system lets no more threads start.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

namespace tarnel::test {
namespace {

constexpr uid_t kNobody = 65534;

// The probe's exit codes when it could not be started as the unprivileged user.
constexpr int kNotDropped = 90;
constexpr int kNotStarted = 91;
constexpr int kNotReached = 92;

// A copy of the probe in a folder of its own below the temporary folder, which every user may
// enter: the build folder lies wherever the repository does, often below a folder that only its
// owner may enter. The folder goes with the copy.
class ReachableProbe {
 public:
  ReachableProbe() {
    namespace fs = std::filesystem;
    std::error_code error;
    std::string folder = (fs::temp_directory_path(error) / "tarnel-probe-XXXXXX").string();
    if (error || ::mkdtemp(folder.data()) == nullptr) return;
    folder_ = folder;
    const fs::path copy = fs::path(folder_) / "tarnel_helper_probe";
    constexpr fs::perms kReadAndRun = fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec;
    fs::permissions(folder_, kReadAndRun, error);
    if (error || !fs::copy_file(TARNEL_HELPER_PROBE, copy, error) || error) return;
    fs::permissions(copy, kReadAndRun, error);
    if (!error) path_ = copy.string();
  }
  ~ReachableProbe() {
    std::error_code error;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
  }
  ReachableProbe(const ReachableProbe&) = delete;
  ReachableProbe& operator=(const ReachableProbe&) = delete;

  const std::string& Path() const { return path_; }  // empty when it could not be made
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  std::string path_;
};

TEST(Exit, TheProgramEndsWhenHelperThreadsCannotStart) {
  // The thread limit holds for users without the privilege to pass it: the probe runs as one.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the probe as an unprivileged user";
  const ReachableProbe probe;
  ASSERT_FALSE(probe.Path().empty()) << "cannot copy the probe below the temporary folder";
  const char* const folder = probe.Folder().c_str();
  const char* const path = probe.Path().c_str();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit one{1, 1};  // this process alone: no thread can start
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
        ::setrlimit(RLIMIT_NPROC, &one) != 0) {
      ::_exit(kNotDropped);
    }
    // The temporary folder itself may be one that only its owner may enter (TMPDIR).
    if (::chdir(folder) != 0 || ::access(path, X_OK) != 0) {
      ::_exit(kNotReached);
    }
    // The leak check of the sanitizer build needs a thread of its own.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    ::execl(path, path, static_cast<char*>(nullptr));
    ::_exit(kNotStarted);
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
  if (WEXITSTATUS(status) == kNotReached) {
    GTEST_SKIP() << "the unprivileged user cannot enter " << probe.Folder()
                 << ", where the probe was copied";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tarnel::test
