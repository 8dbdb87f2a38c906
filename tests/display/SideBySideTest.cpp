// The threads that share out the views' work: every job of a round runs once, the round ends
// only when its jobs have, and a round never waits for a thread that does not come.
#include "display/SideBySide.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tarnel::test {
namespace {

TEST(SideBySide, EveryJobOfEveryRoundRunsOnceBeforeTheRoundEnds) {
  // Rounds of every size, back to back, some with jobs that take a while: a job left over
  // from one round must never run in the next.
  for (int round = 0; round < 400; ++round) {
    const int count = 1 + (round * 37) % 97;
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
    RunSideBySide(count, [&](int k) {
      if (round % 50 == 0 && k % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      runs[static_cast<std::size_t>(k)].fetch_add(1);
    });
    for (int k = 0; k < count; ++k) {
      ASSERT_EQ(runs[static_cast<std::size_t>(k)].load(), 1) << "round " << round << " job " << k;
    }
  }
}

TEST(SideBySide, ARoundStartedAfterTheThreadsFellAsleepStillRunsEveryJob) {
  for (int round = 0; round < 3; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // past the threads' spin
    std::atomic<int> runs{0};
    RunSideBySide(64, [&](int) { runs.fetch_add(1); });
    EXPECT_EQ(runs.load(), 64);
  }
}

TEST(SideBySide, TheFirstExceptionComesBackOnceEveryJobHasEnded) {
  std::atomic<int> ended{0};
  EXPECT_THROW(RunSideBySide(40,
                             [&](int k) {
                               ended.fetch_add(1);
                               if (k % 10 == 3) throw std::runtime_error("job");
                             }),
               std::runtime_error);
  EXPECT_EQ(ended.load(), 40);
  std::atomic<int> runs{0};
  RunSideBySide(40, [&](int) { runs.fetch_add(1); });
  EXPECT_EQ(runs.load(), 40);
}

TEST(SideBySide, CallsFromInsideAJobAndFromTwoThreadsAtOnceEachRunTheirJobs) {
  std::atomic<int> inner{0};
  RunSideBySide(8, [&](int) { RunSideBySide(5, [&](int) { inner.fetch_add(1); }); });
  EXPECT_EQ(inner.load(), 40);

  std::atomic<int> a{0};
  std::atomic<int> b{0};
  std::thread other([&] {
    for (int round = 0; round < 200; ++round) RunSideBySide(17, [&](int) { b.fetch_add(1); });
  });
  for (int round = 0; round < 200; ++round) RunSideBySide(23, [&](int) { a.fetch_add(1); });
  other.join();
  EXPECT_EQ(a.load(), 200 * 23);
  EXPECT_EQ(b.load(), 200 * 17);
}

}  // namespace
}  // namespace tarnel::test
