/*
 * Checks UsableCores against the affinity mask of the thread that calls it: a helper thread
 * narrows its own mask and must see the smaller count, on Linux only, while the lower bound of one
 * is tested on any platform.
 */
#include "model/Cores.h"

#include <thread>

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

namespace tarnel {
namespace {

#if defined(__linux__)
// On a thread of its own, so that the test's thread keeps its processors.
TEST(UsableCores, CountsTheProcessorsOfTheAffinityMask) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(UsableCores(), static_cast<unsigned>(CPU_COUNT(&all)));
  for (const int wanted : {1, 2}) {
    if (CPU_COUNT(&all) < wanted) continue;
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int cpu = 0, taken = 0; taken < wanted; ++cpu) {
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &some);
        ++taken;
      }
    }
    // Stays 0 if the mask cannot be set, which fails the check below.
    unsigned seen = 0;
    std::thread([&] {
      if (sched_setaffinity(0, sizeof some, &some) == 0) seen = UsableCores();
    }).join();
    EXPECT_EQ(seen, static_cast<unsigned>(wanted));
  }
}
#endif

TEST(UsableCores, IsAtLeastOne) {
  EXPECT_GE(UsableCores(), 1u);
}

}  // namespace
}  // namespace tarnel
