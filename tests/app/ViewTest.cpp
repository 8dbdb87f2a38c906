#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppFixture.h"

namespace tarnel::test {
namespace {

using M = MenuItem;

// A web of tasks on every fourth grid point across 4 x 4 windows of the client area's size
// (8025 x 6510), each linked to its right neighbour; the far corner's task keyed "far".
class ViewTest : public AppTest {
 protected:
  void BigWeb() {
    NodePtr left;
    int k = 0;
    for (float y = 1000; y <= 26000; y += 2000) {
      left = nullptr;
      for (float x = 1000; x <= 32000; x += 2000) {
        const std::string key = (x == 31000 && y == 25000) ? "far" : std::to_string(++k);
        doc().editor().InsertNode(x, y, key, 1);
        const NodePtr n = web().NodeTable.Item(key);
        if (left) doc().editor().AddLink(left, n, 1);
        left = n;
      }
    }
    w->RefreshDisplay();
  }
  const ViewTransform& T() const { return w->viewport().transform(); }
  // Where the web's point shows on the client area.
  float ViewX(float x) const { return static_cast<float>(T().ViewX(x)); }
  float ViewY(float y) const { return static_cast<float>(T().ViewY(y)); }
  void Notch(int times, bool control = false, bool shift = false, float x = 4000,
             float y = 3000) {
    w->Wheel(0, 120 * times, control, shift, x, y);
  }
};

TEST_F(ViewTest, AWebPastTheWindowHasScrollBarsAndTheWheelReachesItsFarCorner) {
  // A web inside the window has none.
  AddTask(2000, 2000, "A");
  EXPECT_FALSE(frame.Bars.Horizontal.Shown());
  EXPECT_FALSE(frame.Bars.Vertical.Shown());
  BigWeb();
  EXPECT_TRUE(frame.Bars.Horizontal.Shown());
  EXPECT_TRUE(frame.Bars.Vertical.Shown());
  EXPECT_EQ(frame.Bars.Vertical.Position, 0);
  // Down with the wheel, right with shift and the wheel, as far as they go.
  for (int k = 0; k < 30; ++k) Notch(-1);
  for (int k = 0; k < 30; ++k) Notch(-1, false, true);
  const NodePtr far = web().NodeTable.Item("far");
  EXPECT_EQ(frame.Bars.Vertical.Position + frame.Bars.Vertical.Page,
            frame.Bars.Vertical.Length);
  EXPECT_LT(ViewX(far->X), frame.ClientWidth());
  EXPECT_LT(ViewY(far->Y), frame.ClientHeight());
  EXPECT_EQ(surface.NodeFillAt(ViewX(far->X), ViewY(far->Y)), kWhite);  // drawn there

  // Dragged one grid step right: its X grows by 500 and its Y stays, as at 100 %.
  w->MouseDown(kLeftButton, ViewX(far->X), ViewY(far->Y));
  ASSERT_EQ(selection().FromNode, far);
  const float x = ViewX(far->X), y = ViewY(far->Y);
  w->MouseMove(kLeftButton, x + 500, y);
  w->MouseUp(kLeftButton, x + 500, y);
  EXPECT_EQ(far->X, 31500);
  EXPECT_EQ(far->Y, 25000);

  // A horizontal wheel scrolls sideways too; back up to the top with the wheel.
  const double left = T().Left;
  w->Wheel(120, 0, false, false, 100, 100);
  EXPECT_EQ(T().Left, left - 1500);
  for (int k = 0; k < 30; ++k) Notch(1);
  EXPECT_EQ(frame.Bars.Vertical.Position, 0);
}

TEST_F(ViewTest, ANodeAddedAtAboutHalfSizeAfterAScrollStandsOnTheGridPointUnderThePointer) {
  BigWeb();
  // Out three steps about the middle (51.2 %), in and out again at a corner; then scrolled
  // down and right.
  for (int k = 0; k < 3; ++k) w->Click(M::mnuViewZoomOut);
  w->Wheel(0, 120, true, false, 0, 0);
  w->Wheel(0, -120, true, false, 0, 0);
  ASSERT_NEAR(T().Scale, 0.512, 1e-9);
  Notch(-2);
  Notch(-2, false, true);
  // The pointer at (3130, 2240) of the client area: the web's point there, snapped.
  const float wx = static_cast<float>(T().WebX(3130)), wy = static_cast<float>(T().WebY(2240));
  float gx = wx, gy = wy;
  SnapToGrid(gx, gy);
  const NodePtr d = AddTask(3130, 2240, "D");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->X, gx);
  EXPECT_EQ(d->Y, gy);
  EXPECT_EQ(std::fmod(d->X, 500.0f), 0);
  EXPECT_GT(d->X, 6000);  // well off what the client area shows at 100 % from the origin
  // Saved as it stands on the web.
  SaveHere();
  const std::string text = ReadFileText(dir.File("saved.xml"));
  const std::string node = "<Key>D</Key><X>" + std::to_string(static_cast<int>(gx)) + "</X><Y>" +
                           std::to_string(static_cast<int>(gy)) + "</Y>";
  EXPECT_NE(text.find(node), std::string::npos);
}

TEST_F(ViewTest, ZoomKeepsThePointUnderThePointerAndFitShowsEveryNode) {
  BigWeb();
  const NodePtr n = web().NodeTable.Item("104");  // in the middle of the web
  prompts.FoundKeys.push_back("104");
  w->Click(M::mnuViewFindTask);
  const float x = ViewX(n->X) + 700, y = ViewY(n->Y) - 300;  // the pointer near it
  const float nx = ViewX(n->X), ny = ViewY(n->Y);
  for (const int notches : {1, 2, -1, -2}) {
    w->Wheel(0, 120 * notches, true, false, x, y);
    EXPECT_NEAR(T().ViewX(T().WebX(x)), x, 0.01) << notches;
    // The node keeps its place relative to the pointer, scaled.
    EXPECT_NEAR(ViewX(n->X) - x, (nx - x) * T().Scale, 0.5) << notches;
    EXPECT_NEAR(ViewY(n->Y) - y, (ny - y) * T().Scale, 0.5) << notches;
  }
  for (int k = 0; k < 20; ++k) w->Click(M::mnuViewZoomIn);
  EXPECT_EQ(T().Scale, kLargestScale);

  w->Click(M::mnuViewFitWeb);
  EXPECT_LT(T().Scale, 0.3);
  web().NodeTable.ForEach([&](const NodePtr& nd) {
    EXPECT_GE(ViewX(nd->X) - 160 * T().Scale, 0) << nd->Key;
    EXPECT_LE(ViewX(nd->X) + 160 * T().Scale, frame.ClientWidth()) << nd->Key;
    EXPECT_GE(ViewY(nd->Y) - 160 * T().Scale, 0) << nd->Key;
    EXPECT_LE(ViewY(nd->Y) + 160 * T().Scale, frame.ClientHeight()) << nd->Key;
  });
  EXPECT_FALSE(frame.Bars.Horizontal.Shown());
  EXPECT_FALSE(frame.Bars.Vertical.Shown());
  // No farther out than that.
  const double fit = T().Scale;
  w->Click(M::mnuViewZoomOut);
  EXPECT_EQ(T().Scale, fit);
}

TEST_F(ViewTest, FindTaskCentresAndSelectsAndAnUnknownKeySaysSo) {
  BigWeb();
  const NodePtr far = web().NodeTable.Item("104");
  prompts.FoundKeys.push_back("104");
  w->Click(M::mnuViewFindTask);
  ASSERT_EQ(prompts.FindRequests.size(), 1u);
  ASSERT_EQ(prompts.FindRequests[0].size(), 208u);  // the tasks' keys, NodeTable order
  EXPECT_EQ(prompts.FindRequests[0].front(), "1");
  EXPECT_EQ(prompts.FindRequests[0].back(), "far");
  EXPECT_EQ(selection().FromNode, far);
  EXPECT_TRUE(frame.Enabled(M::mnuEditEditNode));
  EXPECT_NEAR(ViewX(far->X), frame.ClientWidth() / 2, 1);
  EXPECT_NEAR(ViewY(far->Y), frame.ClientHeight() / 2, 1);
  EXPECT_EQ(surface.NodeFillAt(ViewX(far->X), ViewY(far->Y)), kGreen);

  const ViewTransform before = T();
  for (const char* unknown : {"nobody", "St", "104 "}) {
    prompts.Messages.clear();
    prompts.FoundKeys.push_back(unknown);
    w->Click(M::mnuViewFindTask);
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text, std::string("No task has the Key ") + unknown);
    EXPECT_EQ(prompts.Messages[0].Title, "Find Task");
    EXPECT_EQ(selection().FromNode, far);
    EXPECT_EQ(T(), before);
  }
  w->Click(M::mnuViewFindTask);  // cancelled: nothing
  EXPECT_EQ(selection().FromNode, far);
}

TEST_F(ViewTest, AScheduleRowShowsItsTaskCentredAndRingedInTheCriticalPathView) {
  BigWeb();
  w->Click(M::mnuModeAnalyse);
  w->Click(M::mnuAnalyseSchedule);
  ASSERT_TRUE(frame.Schedule);
  w->ShowTaskInCriticalPath("104");
  EXPECT_EQ(w->view(), AnalysisView::CriticalPath);
  EXPECT_FALSE(frame.Schedule);
  const NodePtr far = web().NodeTable.Item("104");
  const float x = ViewX(far->X), y = ViewY(far->Y);
  EXPECT_NEAR(x, frame.ClientWidth() / 2, 1);
  EXPECT_NEAR(y, frame.ClientHeight() / 2, 1);
  bool ringed = false;
  for (const SurfaceCall& c : surface.Now("DrawCircle")) {
    ringed = ringed || (c.Args[0] == x && c.Args[1] == y && c.Args[2] == kOutlineRadius &&
                        c.FillColor == kGreen);
  }
  EXPECT_TRUE(ringed);
  // A press takes the ring away.
  w->MouseDown(kLeftButton, 10, 10);
  for (const SurfaceCall& c : surface.Now("DrawCircle")) EXPECT_NE(c.Args[2], kOutlineRadius);
}

TEST_F(ViewTest, TheGanttChartScrollsToItsLastRowWithItsHeaderInView) {
  BigWeb();
  w->Click(M::mnuModeAnalyse);
  w->Click(M::mnuAnalyseGantt);
  ASSERT_TRUE(frame.Bars.Vertical.Shown());
  for (int k = 0; k < 200; ++k) Notch(-1);
  EXPECT_EQ(frame.Bars.Vertical.Position + frame.Bars.Vertical.Page,
            frame.Bars.Vertical.Length);
  // The last task's key shows inside the client area, and the numbers of the time units at
  // the top.
  bool last = false, header = false;
  for (const SurfaceCall& c : surface.Now("PrintText")) {
    if (c.Text == "far") last = c.Args[1] > 0 && c.Args[1] < frame.ClientHeight();
    if (c.Text == "1" && c.Args[1] == 25) header = true;
  }
  EXPECT_TRUE(last);
  EXPECT_TRUE(header);
  // Zooming leaves the chart alone.
  const ScrollBars bars = frame.Bars;
  w->Click(M::mnuViewZoomIn);
  EXPECT_EQ(frame.Bars, bars);
  EXPECT_FALSE(frame.Enabled(M::mnuViewZoomIn));
}

TEST_F(ViewTest, ADragAtTheEdgeScrollsAndTheNodeFollows) {
  BigWeb();
  const NodePtr n = web().NodeTable.Item("3");  // (5000, 1000)
  w->MouseDown(kLeftButton, ViewX(n->X), ViewY(n->Y));
  ASSERT_EQ(selection().FromNode, n);
  const float edge = frame.ClientWidth() - 100;
  for (int k = 0; k < 5; ++k) w->MouseMove(kLeftButton, edge, ViewY(n->Y));
  EXPECT_GT(T().Left, 0);
  EXPECT_NEAR(ViewX(n->X), edge, 250);  // under the pointer, on its grid point
  EXPECT_GT(n->X, frame.ClientWidth());
}

TEST_F(ViewTest, OpenShowsTheWebAtActualSizeFromTheOrigin) {
  BigWeb();
  SaveHere();
  w->Click(M::mnuViewFitWeb);
  ASSERT_LT(T().Scale, 1);
  prompts.Files.push_back(dir.File("saved.xml"));
  w->Click(M::mnuFileOpen);
  EXPECT_EQ(T(), ViewTransform{});
}

}  // namespace
}  // namespace tarnel::test
