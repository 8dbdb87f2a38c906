/*
 * Checks what one call of RefreshDisplay draws, rebuilds, moves and reports in Edit Mode and in
 * the two analysis views. The fixture keeps the mode, the view and a flag for a failure already
 * shown, and passes them to each call. The flag comes from the previous result, so the order of
 * refreshes within a test matters. Drawing is judged from the calls logged by the surface,
 * messages from the prompts.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/FakeAnalysis.h"
#include "app/Refresh.h"
#include "display/DisplayFixture.h"

namespace tarnel::test {
namespace {

class RefreshTest : public DisplayTest {
 protected:
  void AnalyseMode(bool gantt = false) {
    mode = Mode::Analyse;
    view = gantt ? AnalysisView::Gantt : AnalysisView::CriticalPath;
  }
  void EditMode() { mode = Mode::Edit; }
  // Plays the caller's part around RefreshDisplay. The log is emptied first, so a test sees the
  // calls of the latest refresh alone, while prompts.Messages keeps growing across refreshes.
  AnalysisResult Refresh() {
    surface.Log.clear();
    const Refreshed r =
        RefreshDisplay(surface, frame, prompts, ed, mode, view, state, failureShown);
    // When the dummies are replaced, a selection made earlier could still refer to the old nodes,
    // so it is dropped.
    if (r.DummiesReplaced) state.ClearSelection();
    // Carried into the next call: after a result other than Done the flag is true, and the next
    // Done clears it again.
    failureShown = r.Result != AnalysisResult::Done;
    return r.Result;
  }
  Mode mode = Mode::Edit;
  AnalysisView view = AnalysisView::CriticalPath;
  bool failureShown = false;
  void ExpectAt(const std::string& key, float x, float y) const {
    EXPECT_EQ(N(key)->X, x) << key;
    EXPECT_EQ(N(key)->Y, y) << key;
  }
};

TEST_F(RefreshTest, EmptyWebInEditModeShowsOnlyTheGrid) {
  web.DirtyWeb = true;
  EXPECT_EQ(Refresh(), AnalysisResult::Done);
  // Guards the loop below, which would pass without checking anything if the log held just the
  // Clear.
  ASSERT_GT(surface.Log.size(), 1u);
  EXPECT_EQ(surface.Log[0].Op, "Clear");
  EXPECT_EQ(surface.Count("Clear"), 1);
  for (std::size_t i = 1; i < surface.Log.size(); ++i) {
    EXPECT_EQ(surface.Log[i].Op, "DrawLine");
    EXPECT_EQ(surface.Log[i].ForeColor, kAppWorkspace);
  }
  EXPECT_EQ(web.NodeTable.Count(), 0u);
  EXPECT_TRUE(web.DirtyWeb);  // nothing was rebuilt
}

TEST_F(RefreshTest, EmptyWebInAnalyseModeIsOnlyCleared) {
  AnalyseMode();
  EXPECT_EQ(Refresh(), AnalysisResult::Done);
  ASSERT_EQ(surface.Log.size(), 1u);
  EXPECT_EQ(surface.Log[0].Op, "Clear");
}

TEST_F(RefreshTest, ChangeRebuildsStartAndFinishOnceInEitherMode) {
  for (const bool analyse : {false, true}) {
    web.Clear();
    if (analyse) AnalyseMode();
    Task("A", 3, 2000, 2000);
    ASSERT_TRUE(web.DirtyWeb);
    Refresh();
    EXPECT_FALSE(web.DirtyWeb);
    const NodePtr st = N("St");
    ASSERT_TRUE(st);
    ASSERT_TRUE(N("Fn"));
    EXPECT_TRUE(web.LinkTable.Exists("St-A"));
    Refresh();
    // Compares the node pointers, since a rebuilt St would be found under the same key.
    EXPECT_EQ(N("St"), st) << "no rebuild without a change";
  }
}

TEST_F(RefreshTest, EditModeDrawsTheEditViewWithTheSelection) {
  const NodePtr a = Task("A", 1, 2000, 2000);
  Refresh();
  // Selected only after the first refresh has built St and Fn; set earlier, the selection could be
  // cleared by Refresh() when the dummies are replaced.
  state.FromNode = a;
  Refresh();
  EXPECT_EQ(NodeDisc(2000, 2000).FillColor, kGreen);
  EXPECT_EQ(NodeDisc(N("St")->X, N("St")->Y).FillColor, kBlue);
}

TEST_F(RefreshTest, StartAndFinishFollowTheWindowInEditModeOnly) {
  frame.W = 8265;
  frame.H = 7410;
  Task("A", 1, 2000, 0);  // inside the client area of both sizes below
  Refresh();
  ExpectAt("St", 500, 3500);   // (7410 - 500) div 2 = 3455 -> 3500
  ExpectAt("Fn", 8000, 3500);  // 7765 -> 8000

  frame.W = 5000;
  frame.H = 1000;
  Refresh();
  ExpectAt("St", 500, 0);  // 250 lies halfway and snaps down
  ExpectAt("Fn", 4500, 0);
  ExpectAt("A", 2000, 0);

  AnalyseMode();
  frame.W = 9000;
  frame.H = 9000;
  Refresh();
  // Had Fn followed the new width, it would stand at 9000 - 500 = 8500 instead of 4500.
  ExpectAt("St", 500, 0);
  ExpectAt("Fn", 4500, 0);
}

TEST_F(RefreshTest, AnalyseModeDrawsTheTickedView) {
  const NodePtr a = Task("A", 2, 2000, 2000);
  Join(a, Task("B", 3, 3000, 2000));
  AnalyseMode(false);
  EXPECT_EQ(Refresh(), AnalysisResult::Done);
  EXPECT_EQ(surface.Count("FillPixelRect"), 0);
  for (const SurfaceCall& c : surface.Calls("DrawLine")) {
    EXPECT_EQ(c.ForeColor, kRed);  // a chain is critical end to end, and no grid
    EXPECT_EQ(c.DrawWidth, 2);
  }
  EXPECT_EQ(NodeDisc(N("Fn")->X, N("Fn")->Y).FillColor, kRed);

  AnalyseMode(true);
  EXPECT_EQ(Refresh(), AnalysisResult::Done);
  EXPECT_EQ(surface.Count("FillPixelRect"), 3);  // the background and two bars
  EXPECT_EQ(surface.Count("DrawCircle"), 0);
  EXPECT_TRUE(prompts.Messages.empty());
}

TEST_F(RefreshTest, SwitchingViewsRerunsTheAnalysisAndLeavesStartAndFinishWhereTheyAre) {
  Task("P", 2, 2000, 1000);
  Task("Q", 5, 2000, 3000);
  Refresh();  // Edit Mode: St and Fn at their homes
  const float stX = N("St")->X, stY = N("St")->Y, fnX = N("Fn")->X, fnY = N("Fn")->Y;
  // Wipes the marks on every link before each pass, so the marks checked afterwards must come from
  // that pass's own analysis and not from the view before.
  const auto forget = [&] {
    for (const LinkPtr& L : web.LinkTable.Items()) SetMarks(web, *L, false, false);
  };
  for (const bool gantt : {false, true, false}) {
    forget();
    AnalyseMode(gantt);
    EXPECT_EQ(Refresh(), AnalysisResult::Done);
    EXPECT_TRUE(web.Critical(*web.LinkTable.Item("St-Q"))) << gantt;
    EXPECT_TRUE(web.InTree(*web.LinkTable.Item("St-P"))) << gantt;
    // The four circles are St, Fn, P and Q.
    EXPECT_EQ(surface.Count("DrawCircle"), gantt ? 0 : 4);
    ExpectAt("St", stX, stY);
    ExpectAt("Fn", fnX, fnY);
  }
}

TEST_F(RefreshTest, AnalysisLimitShowsItsMessageAndDrawsNoView) {
  for (const bool gantt : {false, true}) {
    web.Clear();
    prompts.Messages.clear();
    AnalyseMode(gantt);
    // Each length fits by itself, but the chain adds up to 30000 + 30000 = 60000, over the limit
    // of 32767.
    const NodePtr a = Task("A", 30000, 2000, 2000);
    Join(a, Task("B", 30000, 3000, 2000));
    // On the second pass failureShown is still true from the first, yet the box is expected again
    // because the web has changed.
    EXPECT_EQ(Refresh(), AnalysisResult::TooLong);
    ASSERT_EQ(surface.Log.size(), 1u);
    EXPECT_EQ(surface.Log[0].Op, "Clear");
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text, "The critical path is too long to analyse (over 32767)");
    EXPECT_EQ(prompts.Messages[0].Title, "");
    EXPECT_EQ(prompts.Messages[0].icon, Icon::Critical);
    EXPECT_EQ(prompts.Messages[0].buttons, Buttons::OK);
  }
}

// Resizes and presses refresh again and again: the box comes once, and again only after a
// refresh in Edit Mode, a change of the web or a view drawn in between.
TEST_F(RefreshTest, AnalysisLimitIsShownOnceUntilSomethingChanges) {
  const NodePtr a = Task("A", 30000, 2000, 2000);
  const NodePtr b = Task("B", 30000, 3000, 2000);
  Join(a, b);
  AnalyseMode(false);
  const auto shown = [&] { return prompts.Messages.size(); };
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Refresh(), AnalysisResult::TooLong);
  EXPECT_EQ(shown(), 1u);
  AnalyseMode(true);  // the other view fails alike
  EXPECT_EQ(Refresh(), AnalysisResult::TooLong);
  EXPECT_EQ(shown(), 1u);

  EditMode();
  Refresh();
  AnalyseMode(false);
  EXPECT_EQ(Refresh(), AnalysisResult::TooLong);
  EXPECT_EQ(shown(), 2u);

  // Neither mode nor lengths change here; the dirty flag alone makes the same failure worth
  // reporting again.
  web.DirtyWeb = true;
  EXPECT_EQ(Refresh(), AnalysisResult::TooLong);
  EXPECT_EQ(shown(), 3u);

  // With B at 1 the path is 30001 long and fits, so the refresh ends in Done and resets
  // failureShown; restoring 30000 makes it fail anew.
  ASSERT_EQ(ed.UpdateNode(b, "B", 1), std::nullopt);
  web.DirtyWeb = true;
  EXPECT_EQ(Refresh(), AnalysisResult::Done);
  ASSERT_EQ(ed.UpdateNode(b, "B", 30000), std::nullopt);
  web.DirtyWeb = true;
  EXPECT_EQ(Refresh(), AnalysisResult::TooLong);
  EXPECT_EQ(shown(), 4u);
}

}  // namespace
}  // namespace tarnel::test
