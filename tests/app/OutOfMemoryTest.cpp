// The window's behaviour when memory runs out: every allocation of a command fails in turn,
// once; the command shows why and leaves the program running.
#include <string>
#include <vector>

#include "AppFixture.h"
#include "support/FailingAllocations.h"

namespace tarnel::test {
namespace {

using M = MenuItem;

class OutOfMemoryTest : public AppTest {
 protected:
  // A web of a few dozen tasks in two chains, saved.
  void SetUp() override {
    AppTest::SetUp();
    Editor& ed = doc().editor();
    NodePtr before[2];
    for (int i = 0; i < 40; ++i) {
      const std::string key = std::to_string(i);
      ASSERT_EQ(ed.InsertNode(500.0f * (1 + i % 10), 500.0f * (1 + i / 10), key, 1 + i % 3),
                std::nullopt);
      const NodePtr n = web().NodeTable.Item(key);
      if (NodePtr& b = before[i % 2]) {
        ASSERT_EQ(ed.AddLink(b, n, 1 + (i - 2) % 3), LinkResult::Added);
      }
      before[i % 2] = n;
    }
    w->RefreshDisplay();
    prompts.Forget();
  }
};

TEST_F(OutOfMemoryTest, ARefreshThatRunsOutOfMemoryShowsWhyAndClearsTheView) {
  w->Click(M::mnuModeAnalyse);
  ASSERT_TRUE(prompts.Messages.empty());
  long failures = 0;
  for (long n = 0;; ++n) {
    prompts.Forget();
    FailAllocationAfter(n);
    w->RefreshDisplay();
    const bool failed = StopFailingAllocations();
    if (!failed) break;
    ++failures;
    ASSERT_EQ(prompts.Texts(), std::vector<std::string>{"Cannot show the web: not enough memory"})
        << n;
    ASSERT_EQ(surface.SinceClear().size(), 0u) << n << ": the view is cleared";
    // The next refresh that has the memory draws the view again, without a box.
    prompts.Forget();
    w->RefreshDisplay();
    ASSERT_TRUE(prompts.Messages.empty()) << n;
    ASSERT_FALSE(surface.Now("DrawLine").empty()) << n;
  }
  EXPECT_GT(failures, 0);
}

TEST_F(OutOfMemoryTest, RefreshesThatFailOneAfterAnotherShowTheBoxOnce) {
  w->Click(M::mnuModeAnalyse);
  for (int k = 0; k < 3; ++k) {
    FailAllocationAfter(0);
    w->Resized();
    StopFailingAllocations();
  }
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{"Cannot show the web: not enough memory"});
}

}  // namespace
}  // namespace tarnel::test
