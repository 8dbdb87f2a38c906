// The views walk large webs on parts of the surface side by side: the calls that show must be
// those of the walk in one go, in the same order and with the same state, whether the parts'
// calls are taken or refused (the walk is then made again on the surface itself).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/Analysis.h"
#include "display/Views.h"
#include "display/Walk.h"
#include "support/RecordingSurface.h"
#include "support/WebWorld.h"

namespace tarnel::test {
namespace {

class PartsTest : public ::testing::Test, protected WebWorld {
 protected:
  void SetUp() override {
    // Enough nodes and links for several parts; keys of many widths, so that the Gantt
    // chart's widest key lies in one part only.
    constexpr int kTasks = 1800;
    std::vector<NodePtr> tasks;
    for (int i = 0; i < kTasks; ++i) {
      tasks.push_back(Task("T" + std::to_string(i), static_cast<float>(1 + i % 5),
                           static_cast<float>(500 * (1 + i % 40)),
                           static_cast<float>(500 * (1 + i / 40))));
    }
    for (int i = 0; i + 3 < kTasks; i += 2) Join(tasks[i], tasks[i + 3]);
    ed.AddDummyNodes();
    ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
    for (int i = 0; i < kTasks; ++i) {
      const std::string key = "T" + std::to_string(i);
      for (RecordingSurface* s : {&alone, &together}) {
        s->TextWidths[key] = static_cast<float>(100 + (i * 7919) % 1500);
      }
    }
    together.PartsOffered = 4;
  }

  RecordingSurface alone;
  RecordingSurface together;
};

TEST_F(PartsTest, ViewsDrawnOnPartsMakeTheCallsOfTheWalkInOneGo) {
  for (int refuse : {0, 1}) {
    SCOPED_TRACE(refuse);
    alone.Log.clear();
    together.Log.clear();
    together.RefuseJoins = refuse;
    const NodePtr first = N("T3");
    const NodePtr second = N("T4");
    DrawEditWeb(alone, 20000, 21000, web, first, second);
    DrawEditWeb(together, 20000, 21000, web, first, second);
    // 1,802 nodes: three parts of at least 512, unless there are fewer processors to use
    EXPECT_EQ(together.LastParts, static_cast<int>(std::min<std::size_t>(3, MostParts())));
    DrawCriticalTree(alone, web);
    DrawCriticalTree(together, web);
    DrawGantt(alone, 20000, 21000, web);
    DrawGantt(together, 20000, 21000, web);
    ASSERT_EQ(together.Log.size(), alone.Log.size());
    for (std::size_t k = 0; k < alone.Log.size(); ++k) {
      ASSERT_EQ(together.Log[k], alone.Log[k]) << "call " << k;
    }
    EXPECT_EQ(together.ForeColor, alone.ForeColor);
    EXPECT_EQ(together.FillColor, alone.FillColor);
    EXPECT_EQ(together.DrawWidth, alone.DrawWidth);
    EXPECT_EQ(together.DrawStyle, alone.DrawStyle);
  }
}

TEST(DrawInParts, RangesCoverEveryItemOnceInOrder) {
  for (std::size_t count : {0u, 1u, 1023u, 1024u, 5000u}) {
    SCOPED_TRACE(count);
    RecordingSurface s;
    s.PartsOffered = 3;
    std::vector<std::pair<std::size_t, std::size_t>> ranges(8, {0, 0});
    const std::size_t used =
        DrawInParts(s, count, [&](Surface&, std::size_t part, std::size_t begin, std::size_t end) {
          ranges[part] = {begin, end};
        });
    const std::size_t wanted = std::min({count / kItemsPerPart, std::size_t{3}, MostParts()});
    EXPECT_EQ(used, wanted >= 2 ? wanted : 1u);
    std::size_t next = 0;
    for (std::size_t k = 0; k < used; ++k) {
      EXPECT_EQ(ranges[k].first, next);
      next = ranges[k].second;
    }
    EXPECT_EQ(next, count);
  }
}

}  // namespace
}  // namespace tarnel::test
