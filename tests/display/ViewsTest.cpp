/*
 * Checks the edit view and the critical path view call by call. A recording surface logs each
 * drawing call with its arguments and the colours, pen width and style in force, and the tests
 * compare that log with worked-out coordinates. Because links are drawn before nodes and each
 * shape takes a fixed run of calls, many checks pick a call by its index, once the grid's lines
 * are filtered out. The fixtures fill a web with tasks and links, and tests that need "St" and
 * "Fn" call Rebuild before drawing.
 */
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "support/FakeAnalysis.h"
#include "display/DisplayFixture.h"
#include "display/Views.h"

namespace tarnel::test {
namespace {

using Args = std::vector<float>;

// Keeps the order of the calls, so comparing the result with a list checks number, order and
// coordinates at once.
std::vector<Args> ArgsOf(const std::vector<SurfaceCall>& calls) {
  std::vector<Args> out;
  for (const SurfaceCall& c : calls) out.push_back(c.Args);
  return out;
}

// ---- the grid ----

TEST(DrawGridTest, WindowOf1000x1000DrawsThreeColumnsAndTwoRowsThenRestoresState) {
  RecordingSurface s;
  // Values the grid doesn't draw with, so the last two checks can tell a restored pen from one
  // left as the grid set it.
  s.ForeColor = kRed;
  s.DrawWidth = 3;
  DrawGrid(s, 1000, 1000, 500, 500, 0, 0);
  EXPECT_EQ(ArgsOf(s.Log), (std::vector<Args>{{0, 0, 0, 500},
                                              {500, 0, 500, 500},
                                              {1000, 0, 1000, 500},
                                              {0, 0, 1000, 0},
                                              {0, 500, 1000, 500}}));
  for (const SurfaceCall& c : s.Log) {
    EXPECT_EQ(c.Op, "DrawLine");
    EXPECT_EQ(c.ForeColor, kAppWorkspace);
    EXPECT_EQ(c.DrawWidth, 1);
  }
  EXPECT_EQ(s.ForeColor, kRed);
  EXPECT_EQ(s.DrawWidth, 3);
}

TEST(DrawGridTest, LeftBeyondWidthDrawsOnlyRowsWhichStartAtZero) {
  RecordingSurface s;
  // The row pitch (200) comes before the column pitch (300). The left edge 1200 is already beyond
  // the width 1000, so no column fits.
  DrawGrid(s, 1000, 700, 200, 300, 1200, 100);
  // Rows from GridTop up to Height - RowPitch = 500, across the whole width from x = 0.
  EXPECT_EQ(ArgsOf(s.Log),
            (std::vector<Args>{{0, 100, 1000, 100}, {0, 300, 1000, 300}, {0, 500, 1000, 500}}));
}

TEST(DrawGridTest, ColumnsStartAtGridTopAndEndAtWidthRounded) {
  RecordingSurface s;
  // The row pitch 1000 exceeds the height 300, so the lower limit is 300 - 1000 = -200. That lies
  // above the top of 50: no row is drawn, and the columns run upwards to it.
  DrawGrid(s, 1000.5f, 300, 1000, 500, 0, 50);  // 1000.5 rounds to 1000: a column there
  EXPECT_EQ(ArgsOf(s.Calls("DrawLine")),
            (std::vector<Args>{{0, 50, 0, -200}, {500, 50, 500, -200}, {1000, 50, 1000, -200}}));
}

// ---- the edit view ----

class EditViewTest : public DisplayTest {
 protected:
  void Draw(const NodePtr& first = nullptr, const NodePtr& second = nullptr) {
    DrawEditWeb(surface, 8000, 6000, web, first, second);
  }
  // The calls after the grid: everything not in the application workspace colour.
  std::vector<SurfaceCall> AfterGrid() const {
    // Link lines pass the filter because they are black. MeasureText calls stay in too, so the
    // indices used by the tests have to count them.
    std::vector<SurfaceCall> out;
    for (const SurfaceCall& c : surface.SinceClear()) {
      if (!(c.Op == "DrawLine" && c.ForeColor == kAppWorkspace)) out.push_back(c);
    }
    return out;
  }
};

TEST_F(EditViewTest, OneLinkDrawsLineLabelDiscLabelAndDotBeforeTheNodes) {
  // An arbitrary colour, which shows that the label disc takes its fill from the surface and not
  // from a constant.
  surface.BackColor = 12345;
  const NodePtr a = Task("A", 2.5f, 500, 500);
  const NodePtr b = Task("B", 3, 1500, 500);
  Join(a, b)->Length = 2.5f;
  surface.TextWidths = {{"2.5", 90}, {"A", 80}, {"B", 120}};
  Draw();

  ASSERT_EQ(surface.Log.front().Op, "Clear");
  const std::vector<SurfaceCall> calls = AfterGrid();
  // Five calls for the link (line, disc, measure, text, dot) and three for each of the two nodes
  // (disc, measure, text): 5 + 2 x 3 = 11.
  ASSERT_EQ(calls.size(), 11u);
  // The line, black and one pixel wide.
  EXPECT_EQ(calls[0].Op, "DrawLine");
  EXPECT_EQ(calls[0].Args, (Args{500, 500, 1500, 500}));
  EXPECT_EQ(calls[0].ForeColor, kBlack);
  EXPECT_EQ(calls[0].DrawWidth, 1);
  // The label disc: background colour, no outline.
  EXPECT_EQ(calls[1].Op, "DrawCircle");
  EXPECT_EQ(calls[1].Args, (Args{1000, 500, 160}));
  EXPECT_EQ(calls[1].FillColor, 12345u);
  EXPECT_EQ(calls[1].DrawStyle, kInvisible);
  // The label centred on the midpoint.
  EXPECT_EQ(calls[2].Op, "MeasureText");
  EXPECT_EQ(calls[3].Op, "PrintText");
  EXPECT_EQ(calls[3].Text, "2.5");
  // Half the text width of 90 to the left of the midpoint, and half the text height of 180 above
  // it.
  EXPECT_EQ(calls[3].Args, (Args{1000 - 45, 500 - 90}));
  EXPECT_EQ(calls[3].ForeColor, kBlack);
  EXPECT_EQ(calls[3].DrawStyle, kSolid);
  // The direction dot three quarters of the way, green with a black outline.
  EXPECT_EQ(calls[4].Op, "DrawCircle");
  // 500 + 0.75 x (1500 - 500) = 1250.
  EXPECT_EQ(calls[4].Args, (Args{1250, 500, 32}));
  EXPECT_EQ(calls[4].FillColor, kGreen);
  EXPECT_EQ(calls[4].ForeColor, kBlack);
  EXPECT_EQ(calls[4].DrawStyle, kSolid);
  // Then the nodes, each a white disc with its key centred in black.
  EXPECT_EQ(calls[5].Args, (Args{500, 500, 160}));
  EXPECT_EQ(calls[5].FillColor, kWhite);
  EXPECT_EQ(calls[5].ForeColor, kBlack);
  EXPECT_EQ(calls[7].Op, "PrintText");
  // Half of A's width of 80 left of 500 gives 460; 500 - 90 gives 410. B, 120 wide, starts at 1500
  // - 60 = 1440.
  EXPECT_EQ(calls[7].Args, (Args{460, 410}));
  EXPECT_EQ(calls[10].Text, "B");
  EXPECT_EQ(calls[10].Args, (Args{1440, 410}));
  EXPECT_EQ(surface.DrawStyle, kSolid);
  EXPECT_EQ(surface.DrawWidth, 1);
}

TEST_F(EditViewTest, NoLinksDrawsGridAndNodesOnly) {
  Task("A", 1, 500, 500);
  Draw();
  // Without this check the loop below would pass on an empty list.
  EXPECT_GT(Drawn("DrawLine").size(), 0u);
  for (const SurfaceCall& c : Drawn("DrawLine")) EXPECT_EQ(c.ForeColor, kAppWorkspace);
  EXPECT_EQ(Drawn("DrawCircle").size(), 1u);
  EXPECT_EQ(Drawn("PrintText").size(), 1u);
}

TEST_F(EditViewTest, LabelPointDropsTheHalfTowardZero) {
  // x1, x2, the label point's x.
  const std::vector<std::tuple<float, float, float>> cases = {
      {0, 501, 250},       {0, -501, -250},
      {500, 1500, 1000},   {0, 500.5f, 250},  // the sum 500.5 rounds to 500 (even)
      {0, 501.5f, 251},                       // 501.5 rounds to 502
      {-0.5f, -500, -250},                    // -500.5 rounds to -500
  };
  for (const auto& [x1, x2, mx] : cases) {
    // Both the web and the log start empty for each case, so index 1 is this case's label disc.
    web.Clear();
    surface.Log.clear();
    const NodePtr a = Task("A", 1, x1, 1000);
    const NodePtr b = Task("B", 1, x2, 3001);
    Join(a, b);
    Draw();
    const SurfaceCall disc = AfterGrid()[1];
    // In y the sum is 1000 + 3001 = 4001, whose half 2000.5 also drops to 2000.
    EXPECT_EQ(disc.Args, (Args{mx, 2000, 160})) << x1 << " + " << x2;
  }
}

TEST_F(EditViewTest, DirectionDotLiesThreeQuartersAlongTheLink) {
  const NodePtr a = Task("A", 1, 1000, 0);
  const NodePtr b = Task("B", 1, 0, 2000);
  Join(a, b);
  Draw();
  // x is 1000 - 0.75 x 1000 and y is 0.75 x 2000. A dot measured from the wrong end would be at
  // (750, 500).
  EXPECT_EQ(AfterGrid()[4].Args, (Args{250, 1500, 32}));
}

TEST_F(EditViewTest, WholeLengthsAreWrittenWithoutDecimals) {
  const NodePtr a = Task("A", 3, 0, 0);
  Join(a, Task("B", 1, 1000, 0));
  Draw();
  // A has 3 and B has 1, so the label follows the link's first node.
  EXPECT_EQ(AfterGrid()[3].Text, "3");
}

TEST_F(EditViewTest, SelectionColoursAndStartFinishAlwaysBlue) {
  Task("A", 1, 500, 500);
  Task("B", 1, 1500, 500);
  Rebuild();
  const NodePtr a = N("A"), b = N("B"), st = N("St"), fn = N("Fn");
  struct Case {
    NodePtr first, second;
    Colour a, b;
  };
  // With the same node as first and second, the first's green wins. Selecting "St" and "Fn"
  // changes no colour at all.
  const std::vector<Case> cases = {
      {a, b, kGreen, kRed},       {b, a, kRed, kGreen},
      {a, a, kGreen, kWhite},     {nullptr, nullptr, kWhite, kWhite},
      {nullptr, b, kWhite, kRed}, {st, fn, kWhite, kWhite},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    surface.Log.clear();
    Draw(cases[i].first, cases[i].second);
    EXPECT_EQ(NodeDisc(a->X, a->Y).FillColor, cases[i].a) << "case " << i;
    EXPECT_EQ(NodeDisc(b->X, b->Y).FillColor, cases[i].b) << "case " << i;
    for (const NodePtr& d : {st, fn}) {
      const SurfaceCall disc = NodeDisc(d->X, d->Y);
      EXPECT_EQ(disc.FillColor, kBlue) << d->Key << " case " << i;
      EXPECT_EQ(disc.ForeColor, kWhite) << d->Key << " case " << i;
    }
  }
  // The keys of "St" and "Fn" are white too.
  for (const SurfaceCall& c : Drawn("PrintText")) {
    // The log was cleared before each case, so this sees just the last one, where "St" and "Fn"
    // are the selected pair.
    EXPECT_EQ(c.ForeColor, (c.Text == "St" || c.Text == "Fn") ? kWhite : kBlack) << c.Text;
  }
}

TEST_F(EditViewTest, StartAndFinishAreFoundByIdentityNotByKeyText) {
  Task("A", 1, 500, 500);
  Rebuild();
  // A node that calls itself "Fn" but is filed under another key (its Key changed and not filed
  // again) is an ordinary node.
  auto impostor = std::make_shared<Node>();
  impostor->Key = "other";
  // A place apart from A's, since the disc is looked up by its centre.
  impostor->X = 2000;
  impostor->Y = 2000;
  ASSERT_TRUE(web.NodeTable.Add("other", impostor));
  impostor->Key = "Fn";
  Draw();
  EXPECT_EQ(NodeDisc(2000, 2000).FillColor, kWhite);
  EXPECT_EQ(NodeDisc(2000, 2000).ForeColor, kBlack);
  EXPECT_EQ(NodeDisc(N("Fn")->X, N("Fn")->Y).FillColor, kBlue);
}

TEST_F(EditViewTest, LinkToItselfDrawsEverythingAtTheNodeCentre) {
  const NodePtr a = Task("A", 1, 1000, 1000);
  auto self = std::make_shared<Link>();
  self->Key = "A-A";
  self->Nd1 = self->Nd2 = a;
  self->Length = 1;
  web.LinkTable.Add(self->Key, self);
  Draw();
  const std::vector<SurfaceCall> calls = AfterGrid();
  // Both ends coincide, yet the zero-length line is still expected, and midpoint and three-quarter
  // point fall on the same spot.
  EXPECT_EQ(calls[0].Args, (Args{1000, 1000, 1000, 1000}));
  EXPECT_EQ(calls[1].Args, (Args{1000, 1000, 160}));
  EXPECT_EQ(calls[4].Args, (Args{1000, 1000, 32}));
  self->Cleanup();
}

// ---- the critical path view ----

class CriticalTreeTest : public DisplayTest {
 protected:
  struct Stroke {
    Colour colour;
    int width;
  };
  // The line from centre to centre of the named link.
  Stroke LinkStroke(const std::string& key) const {
    const LinkPtr L = web.LinkTable.Item(key);
    for (const SurfaceCall& c : surface.Calls("DrawLine")) {
      // Matches the exact coordinates from Nd1 to Nd2, so a line drawn the other way round isn't
      // found. Links sharing both end points couldn't be told apart, hence the tasks at different
      // heights.
      if (c.Args == Args{L->Nd1->X, L->Nd1->Y, L->Nd2->X, L->Nd2->Y}) {
        return {c.ForeColor, c.DrawWidth};
      }
    }
    // Records a failure without stopping the test; the zero stroke then fails the caller's
    // comparisons as well.
    ADD_FAILURE() << "no line for " << key;
    return {0, 0};
  }
};

TEST_F(CriticalTreeTest, ColoursByCriticalThenTreeAndStartFinishRed) {
  // Two parallel tasks: the longer one is critical.
  Task("P", 2, 2000, 1000);
  Task("Q", 5, 2000, 3000);
  Rebuild();
  // The marks are set by hand, first tree, then critical. St-P is in the tree only, the links
  // through Q are both, and P-Fn stays unmarked, which covers red, blue and black.
  SetMarks(web, *web.LinkTable.Item("St-P"), true, false);
  for (const std::string key : {"St-Q", "Q-Fn"}) SetMarks(web, *web.LinkTable.Item(key), true, true);
  surface.TextWidths = {{"P", 100}};
  DrawCriticalTree(surface, web);

  // Unlike the edit view, this one leaves clearing the surface to its caller.
  EXPECT_EQ(surface.Count("Clear"), 0);
  const std::vector<std::tuple<std::string, Colour, int>> strokes = {
      {"St-Q", kRed, 2}, {"Q-Fn", kRed, 2}, {"St-P", kBlue, 2}, {"P-Fn", kBlack, 1}};
  for (const auto& [key, colour, width] : strokes) {
    const Stroke s = LinkStroke(key);
    EXPECT_EQ(s.colour, colour) << key;
    EXPECT_EQ(s.width, width) << key;
  }
  EXPECT_EQ(surface.Count("DrawLine"), 4);  // no grid
  for (const auto& [key, fill, fore] :
       std::vector<std::tuple<std::string, Colour, Colour>>{{"P", kWhite, kBlack},
                                                            {"Q", kWhite, kBlack},
                                                            {"St", kRed, kWhite},
                                                            {"Fn", kRed, kWhite}}) {
    const SurfaceCall disc = NodeDisc(N(key)->X, N(key)->Y);
    EXPECT_EQ(disc.FillColor, fill) << key;
    EXPECT_EQ(disc.ForeColor, fore) << key;
    // The marked links use a width of 2, so the pen has to be back at 1 before the nodes are
    // outlined.
    EXPECT_EQ(disc.DrawWidth, 1) << key;
  }
  // The first text printed is already a node's key: no length label comes before it.
  const SurfaceCall key = surface.Calls("PrintText")[0];
  EXPECT_EQ(key.Text, "P");
  EXPECT_EQ(key.Args, (Args{1950, 910}));
  EXPECT_EQ(surface.DrawWidth, 1);
}

}  // namespace
}  // namespace tarnel::test
