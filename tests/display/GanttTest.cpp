/*
 * Checks the layout of the Gantt chart by drawing small webs on a recording surface and comparing
 * the logged calls with figures worked out by hand. A test adds tasks, calls Analyse and then
 * Draw; some change the analysed web between the two to set up a case directly. In the log, the
 * keys come before the time unit numbers, the background before the bars, and a grid line last.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/FakeAnalysis.h"
#include "analysis/Analysis.h"
#include "display/DisplayFixture.h"
#include "display/Views.h"

namespace tarnel::test {
namespace {

using Args = std::vector<float>;

class GanttTest : public DisplayTest {
 protected:
  GanttTest() {
    frame.W = 900;
    frame.H = 900;
    surface.TwipsPerPixelX = surface.TwipsPerPixelY = 1;  // pixels read as twips
    // Fixed widths make the label column predictable: the widest key plus 100, so 120 + 100 = 220
    // with both tasks and 80 + 100 = 180 with A alone.
    surface.TextWidths = {{"A", 80}, {"B", 120}};
  }
  void Analyse() {
    Rebuild();
    // A failed ASSERT leaves only this method; the test that called it carries on.
    ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  }
  void Draw() { DrawGantt(surface, frame.W, frame.H, web); }
  // Tasks A (2), then B (3), with a link A -> B.
  void Chain() {
    const NodePtr a = Task("A", 2);
    Join(a, Task("B", 3));
  }

  std::vector<SurfaceCall> Texts() const { return surface.Calls("PrintText"); }
  // The bars: every FillPixelRect after the background.
  std::vector<SurfaceCall> Bars() const {
    std::vector<SurfaceCall> rects = surface.Calls("FillPixelRect");
    // Erasing from an empty vector would be undefined, so a chart that drew no rectangle gives no
    // bars.
    if (!rects.empty()) rects.erase(rects.begin());
    return rects;
  }
  // The x positions of the vertical lines, in drawing order. A line is vertical when its start and
  // end x are equal, which leaves out the row lines.
  std::vector<float> GridColumns() const {
    std::vector<float> xs;
    for (const SurfaceCall& c : surface.Calls("DrawLine")) {
      if (c.Args[0] == c.Args[2]) xs.push_back(c.Args[0]);
    }
    return xs;
  }
};

TEST_F(GanttTest, TwoTasksInA900WindowMatchTheWorkedLayout) {
  Chain();
  Analyse();
  Draw();

  // Keys in rows 1 and 2, then the numbers 1 ... 5 across the top; all black.
  std::vector<std::string> texts;
  std::vector<Args> places;
  for (const SurfaceCall& c : Texts()) {
    texts.push_back(c.Text);
    places.push_back(c.Args);
    EXPECT_EQ(c.ForeColor, kBlack) << c.Text;
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"A", "B", "1", "2", "3", "4", "5"}));
  EXPECT_EQ(places,
            (std::vector<Args>{
                {50, 100}, {50, 200}, {245, 25}, {358, 25}, {471, 25}, {584, 25}, {697, 25}}));

  const std::vector<SurfaceCall> rects = surface.Calls("FillPixelRect");
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0].Args, (Args{220, 100, 900, 800}));
  EXPECT_EQ(rects[0].FillColor, kInfoBackground);
  // A starts at time 0, at the label column's edge, and is 2 x 113 = 226 wide. It sits 25 below
  // the top of its row at 100.
  EXPECT_EQ(rects[1].Args, (Args{220, 125, 226, 50}));
  EXPECT_EQ(rects[1].FillColor, kRed);
  // B starts where A ends, at 220 + 226 = 446, and is 3 x 113 = 339 wide.
  EXPECT_EQ(rects[2].Args, (Args{446, 225, 339, 50}));
  EXPECT_EQ(rects[2].FillColor, kRed);

  // The grid over it all: rows 0 ... 800 across the width, columns 220 + k x 113 up to 900.
  std::vector<Args> rows;
  for (const SurfaceCall& c : surface.Calls("DrawLine")) {
    EXPECT_EQ(c.ForeColor, kAppWorkspace);
    if (c.Args[1] == c.Args[3]) {
      rows.push_back(c.Args);
    } else {
      EXPECT_EQ(c.Args[1], 0);
      EXPECT_EQ(c.Args[3], 400);
    }
  }
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows.front(), (Args{0, 0, 900, 0}));
  EXPECT_EQ(rows.back(), (Args{0, 800, 900, 800}));
  // The 680 twips right of the labels hold the five time units and one more column: 680 / 6 gives
  // 113 in whole twips, so the last line falls at 898, just short of 900.
  EXPECT_EQ(GridColumns(), (std::vector<float>{220, 333, 446, 559, 672, 785, 898}));
  EXPECT_EQ(surface.Log.back().Op, "DrawLine");
  // The grid is drawn in another colour, so the surface must be set back to black afterwards.
  EXPECT_EQ(surface.ForeColor, kBlack);
}

// The two halves tell the rounding rules apart: rounding up would turn 2.5 into 3, and cutting off
// would turn 5.5 into 5.
TEST_F(GanttTest, PixelPositionsRoundHalfToEven) {
  Chain();
  Analyse();
  surface.TwipsPerPixelX = surface.TwipsPerPixelY = 40;
  Draw();
  // 220 / 40 = 5.5 -> 6, 100 / 40 = 2.5 -> 2, 900 / 40 = 22.5 -> 22, 800 / 40 = 20.
  EXPECT_EQ(surface.Calls("FillPixelRect")[0].Args, (Args{6, 2, 22, 20}));
}

TEST_F(GanttTest, TaskOffTheCriticalPathIsBlueAndZeroLengthHasNoWidth) {
  Task("P", 2);
  Task("Q", 5);
  Task("Z", 0);
  Analyse();
  Draw();
  const std::vector<SurfaceCall> bars = Bars();
  ASSERT_EQ(bars.size(), 3u);
  // The three tasks have no links between them and run side by side, so the longest, Q with 5,
  // sets the finish and is red, while P with 2 has time to spare.
  EXPECT_EQ(bars[0].FillColor, kBlue);
  EXPECT_EQ(bars[1].FillColor, kRed);
  EXPECT_EQ(bars[2].Args[2], 0);  // its key is still written
  EXPECT_EQ(Texts()[2].Text, "Z");
}

TEST_F(GanttTest, NoTimeUnitsMeansOneColumnFillingTheRest) {
  Task("A", 0);
  Analyse();
  Draw();
  // LabelWidth 80 + 100; ColumnWidth 900 - 180 = 720.
  EXPECT_EQ(Texts().size(), 1u);
  // The one column runs from 180 to 180 + 720 = 900, and with no units to number, the key is the
  // only text.
  EXPECT_EQ(GridColumns(), (std::vector<float>{180, 900}));
}

TEST_F(GanttTest, ManyNodesKeepRowsAt100AndKeysDifferingInCaseAreTasks) {
  for (const std::string key : {"st", "FN", "c", "d", "e", "f", "g", "h"}) Task(key, 1);
  Analyse();
  Draw();
  // (900 - 500) / 10 is below 100.
  const std::vector<SurfaceCall> texts = Texts();
  ASSERT_GE(texts.size(), 8u);
  EXPECT_EQ(texts[0].Text, "st");
  EXPECT_EQ(texts[1].Text, "FN");
  // Task row k starts at k x 100, so the eighth key stands at 800.
  EXPECT_EQ(texts[7].Args, (Args{50, 800}));
  EXPECT_EQ(Bars().size(), 8u);
}

TEST_F(GanttTest, RowsBeyondThe16BitRangeAreNotDrawn) {
  for (int i = 1; i <= 400; ++i) Task(std::to_string(i), 1);
  Analyse();
  Draw();
  // Row i + 1 starts at (i + 1) x 100 twips: the last that fits is 32700, position 326.
  const std::vector<SurfaceCall> texts = Texts();
  EXPECT_EQ(texts[326].Args, (Args{50, 32700}));
  EXPECT_EQ(texts[327].Text, "1");  // the time unit numbers follow the 327 keys
  // The next row would start at 32800, past 32767, so 73 of the 400 tasks get neither a key nor a
  // bar.
  EXPECT_EQ(Bars().size(), 327u);
}

TEST_F(GanttTest, BarStartingBeyondThe16BitRangeIsNotDrawn) {
  Task("A", 2);
  Task("B", 3);
  Analyse();
  // Set after Analyse, which works out the distances itself.
  SetDistance(web, *N("A"), 300);  // 300 x ColumnWidth passes 32767
  Draw();
  const std::vector<SurfaceCall> bars = Bars();
  ASSERT_EQ(bars.size(), 1u);
  // A loses only its bar; its key is still written.
  EXPECT_EQ(surface.Calls("PrintText")[0].Text, "A");
}

TEST_F(GanttTest, TaskWithoutInLinkIsBlueAndWithoutLinksUsesItsOwnLength) {
  Chain();
  Analyse();
  SetInLink(web, *N("A"), nullptr);
  N("B")->Links.RemoveAll();
  // Halves go to the even number, so the bar is 2 x 113 = 226 wide, where 3 would give 339. The
  // columns stay 113 wide because the web is not analysed again.
  N("B")->Length = 2.5f;  // rounds to 2
  Draw();
  const std::vector<SurfaceCall> bars = Bars();
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0].FillColor, kBlue);
  EXPECT_EQ(bars[0].Args[2], 226);
  EXPECT_EQ(bars[1].Args[2], 226);
}

}  // namespace
}  // namespace tarnel::test
