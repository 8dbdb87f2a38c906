// Reading and writing when memory runs out: every allocation of a reading or a writing fails in
// turn, once, whether it goes through operator new or through pugixml's own allocator.
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include "FilesFixture.h"
#include "support/FailingAllocations.h"

namespace tarnel::test {
namespace {

namespace fs = std::filesystem;

void* PugixmlAllocate(std::size_t size) {
  return AllocationFailsNow() ? nullptr : std::malloc(size);
}

class OutOfMemoryTest : public FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    pugi::set_memory_management_functions(PugixmlAllocate, std::free);
  }
  void TearDown() override {
    StopFailingAllocations();
    pugi::set_memory_management_functions(std::malloc, std::free);
    FolderTest::TearDown();
  }

  // Runs f with its n-th allocation failing, for n = 0, 1, ... until f runs through without
  // reaching its n-th: prepare(), then f(), then check(n). Returns the number of runs.
  template <typename Prepare, typename F, typename Check>
  long EveryAllocationFailing(Prepare prepare, F f, Check check) {
    for (long n = 0;; ++n) {
      prepare();
      FailAllocationAfter(n);
      f();
      const bool failed = StopFailingAllocations();
      check(n);
      if (!failed || HasFailure()) return n + 1;
    }
  }
};

// A file with references, skipped entries and a loop, so that every step of reading runs.
std::string Sample() {
  std::string inner;
  for (int i = 0; i < 40; ++i) {
    inner += "<Node><Key>k&amp;" + std::to_string(i) + "</Key><X>" + std::to_string(500 * i) +
             "</X><Y>0</Y><Length>2.5</Length></Node>";
  }
  inner += "<Node><Key>k&amp;3</Key><X>0</X><Y>0</Y><Length>1</Length></Node>";
  for (int i = 0; i + 2 < 40; ++i) {
    inner += "<Link><Nd1>k&amp;" + std::to_string(i) + "</Nd1><Nd2>k&amp;" + std::to_string(i + 2) +
             "</Nd2></Link>";
  }
  inner += "<Link><Nd1>k&amp;30</Nd1><Nd2>k&amp;2</Nd2></Link>";  // a loop
  inner += "<Link><Nd1>k&amp;30</Nd1><Nd2>gone</Nd2></Link>";
  return "<Web Height=\"7410\" Width=\"8265\">" + inner + "</Web>";
}

TEST_F(OutOfMemoryTest, AReadingThatRunsOutOfMemoryLeavesTheWebEmpty) {
  const fs::path plan = folder / "plan.xml";
  Put(plan, Sample());
  const ReadOutcome whole = ReadWeb(plan, ed);
  ASSERT_TRUE(whole.Ok) << whole.Reason;
  ASSERT_EQ(SkipTexts(whole).size(), 3u);
  const std::string expected = Write();

  const std::string path = plan;
  ReadOutcome r;
  long refused = 0;
  const long runs = EveryAllocationFailing(
      [&] {
        web.Clear();
        web.NodeCounter = 0;
      },
      [&] { r = ReadWeb(path, ed); },
      [&](long n) {
        if (r.Ok) {
          ASSERT_EQ(Write(), expected) << n;
          ASSERT_EQ(SkipTexts(r), SkipTexts(whole)) << n;
          ASSERT_EQ(web.NodeCounter, 0) << n;
          return;
        }
        ++refused;
        ASSERT_EQ(r.Reason, "Cannot read plan.xml: not enough memory") << n;
        ASSERT_TRUE(r.Skipped.empty()) << n;
        ASSERT_EQ(web.NodeTable.Count(), 0u) << n;
        ASSERT_EQ(web.LinkTable.Count(), 0u) << n;
      });
  EXPECT_GT(refused, 0);
  EXPECT_TRUE(r.Ok) << runs;  // the last run reached no failure
}

TEST_F(OutOfMemoryTest, ASaveThatRunsOutOfMemoryKeepsTheOldFile) {
  ASSERT_TRUE(Read(Sample()).Ok);
  const std::string expected = Write();
  const fs::path plan = folder / "plan.xml";
  const std::string path = plan;
  SaveResult r;
  long refused = 0;
  EveryAllocationFailing([&] { Put(plan, "old"); }, [&] { r = WriteWeb(web, 7410, 8265, path); },
                         [&](long n) {
                           std::vector<std::string> names;
                           for (const auto& e : fs::directory_iterator(folder))
                             names.push_back(e.path().filename());
                           ASSERT_EQ(names, std::vector<std::string>{"plan.xml"}) << n;
                           if (r.Ok) {
                             ASSERT_EQ(Slurp(plan), expected) << n;
                             return;
                           }
                           ++refused;
                           ASSERT_EQ(r.Message, "Cannot save plan.xml: not enough memory") << n;
                           ASSERT_EQ(Slurp(plan), "old") << n;
                         });
  EXPECT_GT(refused, 0);
  EXPECT_TRUE(r.Ok);  // the last run reached no failure
}

}  // namespace
}  // namespace tarnel::test
