#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/Analysis.h"
#include "display/DisplayFixture.h"
#include "display/ProgressSurface.h"
#include "display/ShiftedSurface.h"
#include "display/ViewPicture.h"
#include "display/Views.h"
#include "model/Numbers.h"

namespace tarnel::test {
namespace {

// A window of 10000 x 8000 twips outside, 9760 x 7100 inside: "St" stands at (500, 3500) and
// "Fn" at (9500, 3500), both inside the client area.
constexpr float kOuterWidth = 10000;
constexpr float kOuterHeight = 8000;

struct Placed {
  std::string Key;
  float X;
  float Y;
  float KeyWidth = 100;
};

bool IsGridLine(const SurfaceCall& c) {
  return c.Op == "DrawLine" && c.ForeColor == kAppWorkspace;
}

std::vector<SurfaceCall> WithoutGrid(const std::vector<SurfaceCall>& calls) {
  std::vector<SurfaceCall> out;
  for (const SurfaceCall& c : calls) {
    if (!IsGridLine(c)) out.push_back(c);
  }
  return out;
}

// The calls with every point moved by (dx, dy) twips.
std::vector<SurfaceCall> Moved(std::vector<SurfaceCall> calls, float dx, float dy) {
  for (SurfaceCall& c : calls) {
    if (c.Op == "DrawLine") {
      c.Args = {c.Args[0] + dx, c.Args[1] + dy, c.Args[2] + dx, c.Args[3] + dy};
    } else if (c.Op == "DrawCircle" || c.Op == "PrintText") {
      c.Args[0] += dx;
      c.Args[1] += dy;
    }
  }
  return calls;
}

// Every grid step of the canvas has a vertical grid line from its top to its bottom and a
// horizontal one from its left to its right edge.
void ExpectGridCovers(const std::vector<SurfaceCall>& calls, const Canvas& c) {
  std::set<float> verticals, horizontals;
  for (const SurfaceCall& l : calls) {
    if (!IsGridLine(l)) continue;
    const float x1 = l.Args[0], y1 = l.Args[1], x2 = l.Args[2], y2 = l.Args[3];
    if (x1 == x2 && y1 <= 0 && y2 >= c.Height) verticals.insert(x1);
    if (y1 == y2 && x1 <= 0 && x2 >= c.Width) horizontals.insert(y1);
  }
  for (float x = 0; x <= c.Width; x += 500) EXPECT_TRUE(verticals.count(x)) << "x = " << x;
  for (float y = 0; y <= c.Height; y += 500) EXPECT_TRUE(horizontals.count(y)) << "y = " << y;
}

class ViewPictureTest : public DisplayTest {
 protected:
  void SetUp() override {
    frame.W = kOuterWidth;
    frame.H = kOuterHeight;
  }

  WindowSize Window() const {
    return {frame.W, frame.H, frame.ClientWidth(), frame.ClientHeight()};
  }

  // Tasks joined in a chain, "St" and "Fn" built, the web analysed.
  void Build(const std::vector<Placed>& tasks, float length = 1) {
    NodePtr last;
    for (const Placed& p : tasks) {
      const NodePtr n = Task(p.Key, length, p.X, p.Y);
      surface.TextWidths[p.Key] = p.KeyWidth;
      if (last) Join(last, n);
      last = n;
    }
    Rebuild();
    ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  }

  // The picture planned and drawn on the recording surface: its canvas and its calls.
  struct Exported {
    Canvas Area;
    std::vector<SurfaceCall> Calls;
  };
  Exported Export(PictureView view, const NodePtr& first = {}, const NodePtr& second = {}) {
    const ViewPicture picture(web, view, Window(), first, second);
    RecordingSurface s;
    s.TextWidths = surface.TextWidths;
    Exported e;
    e.Area = picture.Plan(s);
    s.Log.clear();
    picture.Draw(s, e.Area);
    e.Calls = s.Log;
    return e;
  }

  // The calls of the view drawn straight on a surface, as the window draws it.
  template <typename View>
  std::vector<SurfaceCall> WindowView(View view) {
    RecordingSurface s;
    s.TextWidths = surface.TextWidths;
    view(s);
    return s.Log;
  }
};

// A canvas's place and size, and the size the view is drawn with.
struct Area {
  double Left, Top, Width, Height;
  float ViewWidth, ViewHeight;
};

void ExpectCanvas(const Canvas& got, const Area& want) {
  EXPECT_EQ(got.Left, want.Left);
  EXPECT_EQ(got.Top, want.Top);
  EXPECT_EQ(got.Width, want.Width);
  EXPECT_EQ(got.Height, want.Height);
  EXPECT_EQ(got.ViewWidth, want.ViewWidth);
  EXPECT_EQ(got.ViewHeight, want.ViewHeight);
}

struct NodeCase {
  const char* Name;
  std::vector<Placed> Tasks;
  Area Want;
};

// Circles of radius 160, keys 100 wide unless given: the canvas is the client area unless a
// node's circle or key reaches past it, and then that node's edge plus 500.
const std::vector<NodeCase> kNodeCases = {
    {"inside the window", {{"A", 2000, 1000}, {"B", 6000, 6000}}, {0, 0, 9760, 7100, 10000, 8000}},
    {"beyond the right edge",
     {{"A", 2000, 1000}, {"B", 12000, 2000}},
     {0, 0, 12660, 7100, 12660, 8000}},
    {"beyond the bottom edge",
     {{"A", 2000, 1000}, {"B", 3000, 9000}},
     {0, 0, 9760, 9660, 10000, 10160}},
    // Left and up by whole grid steps: -2160 - 500 goes to -3000, -1160 - 500 to -2000.
    {"at negative positions",
     {{"A", -2000, -1000}, {"B", 3000, 2000}},
     {-3000, -2000, 12760, 9100, 10000, 8000}},
    // The key, wider than the circle, reaches past the edge although the circle does not.
    {"a wide key at the right edge",
     {{"A", 2000, 1000}, {"Long key", 9500, 6000, 1200}},
     {0, 0, 10600, 7100, 10600, 8000}},
};

TEST_F(ViewPictureTest, EditViewCoversEveryNodeWithTheWindowsCallsAndAGridOverTheWholeCanvas) {
  for (const NodeCase& k : kNodeCases) {
    SCOPED_TRACE(k.Name);
    web.Clear();
    Build(k.Tasks);
    const NodePtr a = N("A");
    const NodePtr b = N(k.Tasks.back().Key);
    const float startX = web.StartNode()->X;

    const Exported e = Export(PictureView::Edit, a, b);
    ExpectCanvas(e.Area, k.Want);
    EXPECT_EQ(web.StartNode()->X, startX) << "St stays where the window shows it";
    const auto view = WindowView(
        [&](Surface& s) { DrawEditWeb(s, e.Area.ViewWidth, e.Area.ViewHeight, web, a, b); });
    if (e.Area.Left == 0 && e.Area.Top == 0) {
      EXPECT_EQ(e.Calls, view);
    } else {
      EXPECT_EQ(WithoutGrid(e.Calls), Moved(WithoutGrid(view), static_cast<float>(-e.Area.Left),
                                            static_cast<float>(-e.Area.Top)));
    }
    ExpectGridCovers(e.Calls, e.Area);
  }
}

TEST_F(ViewPictureTest, CriticalPathViewCoversEveryNodeWithTheWindowsCallsMoved) {
  for (const NodeCase& k : kNodeCases) {
    SCOPED_TRACE(k.Name);
    web.Clear();
    Build(k.Tasks);

    const Exported e = Export(PictureView::CriticalTree);
    ExpectCanvas(e.Area, k.Want);
    const auto view = WindowView([&](Surface& s) {
      s.Clear();
      DrawCriticalTree(s, web);
    });
    EXPECT_EQ(e.Calls,
              Moved(view, static_cast<float>(-e.Area.Left), static_cast<float>(-e.Area.Top)));
  }
}

struct GanttCase {
  const char* Name;
  int Tasks;  // chained, or side by side
  bool Chained;
  float Length;  // of every task
  Area Want;
  ChartExtent Shown;  // rows, all rows, time units, all time units
};

std::vector<SurfaceCall> CallsOf(const std::vector<SurfaceCall>& calls, const std::string& op) {
  std::vector<SurfaceCall> out;
  for (const SurfaceCall& c : calls) {
    if (c.Op == op) out.push_back(c);
  }
  return out;
}

// Every call lies on the canvas: texts as measured, pixel rectangles and lines.
void ExpectOnCanvas(const std::vector<SurfaceCall>& calls, const Canvas& c,
                    const RecordingSurface& s) {
  const double right = RoundHalfEven(c.Width / s.TwipsPerPixelX);
  const double bottom = RoundHalfEven(c.Height / s.TwipsPerPixelY);
  for (const SurfaceCall& k : calls) {
    const std::vector<float>& a = k.Args;
    if (k.Op == "PrintText") {
      const auto width = s.TextWidths.count(k.Text) ? s.TextWidths.at(k.Text) : s.DefaultTextWidth;
      EXPECT_TRUE(a[0] >= 0 && a[0] + width <= c.Width && a[1] >= 0 &&
                  a[1] + s.TextHeight <= c.Height)
          << k;
    } else if (k.Op == "FillPixelRect") {
      EXPECT_TRUE(a[0] >= 0 && a[0] + a[2] <= right && a[1] >= 0 && a[1] + a[3] <= bottom) << k;
    } else if (k.Op == "DrawLine") {
      for (int i : {0, 2}) EXPECT_TRUE(a[i] >= 0 && a[i] <= c.Width) << k;
      for (int i : {1, 3}) EXPECT_TRUE(a[i] >= 0 && a[i] <= c.Height) << k;
    }
  }
}

TEST_F(ViewPictureTest, GanttChartHoldsEveryRowAndTimeUnitWithNothingPastTheCanvas) {
  // Keys 100 wide: the key column is 200 wide; texts 180 high.
  const std::vector<GanttCase> cases = {
      // N = 4, F = 2: the window's own layout fits; the chart to its column lines' ends.
      {"two tasks", 2, true, 1, {0, 0, 10000, 7500, 10000, 8000}, {2, 2, 2, 2}},
      // 82 rows of 100 need 8200 + 500.
      {"many rows", 80, false, 1, {0, 0, 10000, 8200, 10000, 8700}, {80, 80, 1, 1}},
      // F = 150: 151 columns of 100 after the key column.
      {"many time units", 3, true, 50, {0, 0, 15300, 7500, 15300, 8000}, {3, 3, 150, 150}},
      // Past the window's 16-bit positions on both sides: 402 rows, 401 columns.
      {"past 16 bits", 400, true, 1, {0, 0, 40300, 40200, 40300, 40700}, {400, 400, 400, 400}},
  };
  for (const GanttCase& k : cases) {
    SCOPED_TRACE(k.Name);
    web.Clear();
    NodePtr last;
    for (int i = 1; i <= k.Tasks; ++i) {
      const NodePtr n = Task(std::to_string(i), k.Length, static_cast<float>(500 * (i % 19)), 500);
      if (k.Chained && last) Join(last, n);
      last = n;
    }
    Rebuild();
    ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);

    const Exported e = Export(PictureView::Gantt);
    ExpectCanvas(e.Area, k.Want);
    EXPECT_EQ(e.Area.Chart, k.Shown);
    EXPECT_TRUE(e.Area.Chart.Whole());
    ExpectOnCanvas(e.Calls, e.Area, surface);

    // Every key in its row, every time unit's number, every bar.
    std::vector<SurfaceCall> keys, numbers, bars;
    for (const SurfaceCall& c : e.Calls) {
      if (c.Op == "PrintText") (c.Args[0] == 50 ? keys : numbers).push_back(c);
      if (c.Op == "FillPixelRect" && c.FillColor != kInfoBackground) bars.push_back(c);
    }
    ASSERT_EQ(keys.size(), static_cast<std::size_t>(k.Tasks));
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(k.Shown.AllTimeUnits));
    ASSERT_EQ(bars.size(), static_cast<std::size_t>(k.Tasks));
    for (int i = 0; i < k.Tasks; ++i) EXPECT_EQ(keys[i].Text, std::to_string(i + 1));
    for (int u = 0; u < k.Shown.AllTimeUnits; ++u)
      EXPECT_EQ(numbers[u].Text, std::to_string(u + 1));

    // Where the window's chart can place them, keys, numbers and bars are the window's.
    if (e.Area.Width < 32767 && e.Area.Height < 32767) {
      RecordingSurface window;
      window.TextWidths = surface.TextWidths;
      DrawGantt(window, e.Area.ViewWidth, e.Area.ViewHeight, web);
      EXPECT_EQ(CallsOf(e.Calls, "PrintText"), window.Calls("PrintText"));
      std::vector<SurfaceCall> windowBars = window.Calls("FillPixelRect");
      windowBars.erase(windowBars.begin());
      EXPECT_EQ(bars, windowBars);
    }
  }
}

TEST_F(ViewPictureTest, GanttChartPastTheLargestCanvasHoldsTheRowsAndTimeUnitsThatFit) {
  // 15000 tasks side by side: rows of 100 at (i + 1) x 100, each with its key 180 high, fit
  // while (i + 1) x 100 + 180 <= 1440000: the first 14398.
  for (int i = 1; i <= 15000; ++i) Task(std::to_string(i), 1);
  Rebuild();
  ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  Exported e = Export(PictureView::Gantt);
  EXPECT_EQ(e.Area.Chart, (ChartExtent{14398, 15000, 1, 1}));
  EXPECT_FALSE(e.Area.Chart.Whole());
  EXPECT_EQ(e.Area.Height, 14398 * 100 + 180);
  EXPECT_EQ(e.Area.ViewHeight, 15002 * 100 + 500);
  ExpectOnCanvas(e.Calls, e.Area, surface);
  EXPECT_EQ(CallsOf(e.Calls, "PrintText").back().Text, "1");  // the one time unit
  EXPECT_EQ(CallsOf(e.Calls, "PrintText")[14397].Text, "14398");
  EXPECT_EQ(CallsOf(e.Calls, "FillPixelRect").size(), 1u + 14398);

  // Three tasks of 5000 in a row: F = 15000 in columns of 100 after the key column of 200.
  // Time unit k's number ends at 200 + 25 + (k - 1) x 100 + 100: the first 14397 fit.
  web.Clear();
  const NodePtr a = Task("A", 5000), b = Task("B", 5000), c = Task("C", 5000);
  Join(a, b);
  Join(b, c);
  Rebuild();
  ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  e = Export(PictureView::Gantt);
  EXPECT_EQ(e.Area.Chart, (ChartExtent{3, 3, 14397, 15000}));
  EXPECT_EQ(e.Area.Width, 200 + 25 + 14396 * 100 + 100);
  ExpectOnCanvas(e.Calls, e.Area, surface);
  const std::vector<SurfaceCall> texts = CallsOf(e.Calls, "PrintText");
  EXPECT_EQ(texts.back().Text, "14397");
  // C's bar starts at time unit 10001 and is cut at the canvas's right edge.
  const std::vector<SurfaceCall> rects = CallsOf(e.Calls, "FillPixelRect");
  ASSERT_EQ(rects.size(), 4u);
  EXPECT_EQ(rects[3].Args[0], RoundHalfEven((200 + 10000 * 100) / 15.0));
  EXPECT_EQ(rects[3].Args[0] + rects[3].Args[2], RoundHalfEven(e.Area.Width / 15));

  // The key column is never cut: a key too wide for the largest canvas makes a canvas that is
  // wider still, which no picture is made for.
  surface.TextWidths["B"] = 2000000;
  e = Export(PictureView::Gantt);
  EXPECT_EQ(e.Area.Width, 2000100);
  EXPECT_EQ(e.Area.Chart, (ChartExtent{3, 3, 0, 15000}));
}

TEST_F(ViewPictureTest, EmptyWebsAndAStoppedAnalysisGiveTheClientAreaAsTheWindowShowsIt) {
  const Area client{0, 0, 9760, 7100, 10000, 8000};
  {
    SCOPED_TRACE("Edit Mode, empty web: the grid");
    const Exported e = Export(PictureView::Edit);
    ExpectCanvas(e.Area, client);
    EXPECT_EQ(e.Calls, WindowView([&](Surface& s) {
                s.Clear();
                DrawGrid(s, kOuterWidth, kOuterHeight, 500, 500, 0, 0);
              }));
  }
  Build({{"A", 1000, 1000}});
  for (PictureView view : {PictureView::Cleared, PictureView::Gantt}) {
    if (view == PictureView::Gantt) web.Clear();
    const Exported e = Export(view);
    ExpectCanvas(e.Area, client);
    ASSERT_EQ(e.Calls.size(), 1u);
    EXPECT_EQ(e.Calls[0].Op, "Clear");
  }
}

TEST_F(ViewPictureTest, ShiftedSurfaceMovesPixelRectanglesByWholePixelsAndRunsAfterClear) {
  ShiftedSurface moved(surface, 1500, -3000);  // 100 and -200 pixels at 15 twips a pixel
  int cleared = 0;
  moved.AfterClear = [&](Surface& inner) {
    EXPECT_EQ(&inner, &surface);
    EXPECT_EQ(surface.Log.back().Op, "Clear");
    ++cleared;
  };
  moved.FillColor = kRed;
  moved.Clear();
  moved.FillPixelRect(1, 2, 3, 4);
  EXPECT_EQ(cleared, 1);
  ASSERT_EQ(surface.Log.size(), 2u);
  EXPECT_EQ(surface.Log[1].Args, (std::vector<float>{101, -198, 3, 4}));
  EXPECT_EQ(surface.Log[1].FillColor, kRed);
}

TEST_F(ViewPictureTest, ProgressHearsHowFarThePlanAndTheDrawingAreAndStoppingDropsEveryLaterCall) {
  // 5000 tasks in a chain, spread over the window and beyond its right edge.
  NodePtr last;
  for (int i = 1; i <= 5000; ++i) {
    const NodePtr n = Task(std::to_string(i), 1, static_cast<float>(500 * (i % 40)),
                           static_cast<float>(500 * (i % 15)));
    if (last) Join(last, n);
    last = n;
  }
  Rebuild();
  ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);

  for (PictureView view : {PictureView::Edit, PictureView::CriticalTree, PictureView::Gantt}) {
    SCOPED_TRACE(static_cast<int>(view));
    const ViewPicture picture(web, view, Window(), N("1"), N("2"));
    // The plan measures every key, and hears how far it has come as it does.
    RecordingSurface measured;
    const Canvas planned = picture.Plan(measured);
    std::vector<double> planHeard;
    RecordingSurface reporting;
    const Canvas reported = picture.Plan(reporting, kLargestCanvasTwips, [&](double done) {
      planHeard.push_back(done);
      return true;
    });
    EXPECT_EQ(reported.Width, planned.Width);
    EXPECT_EQ(reported.Height, planned.Height);
    EXPECT_EQ(reporting.Log, measured.Log);
    EXPECT_EQ(planHeard.size(), measured.Log.size() / ProgressSurface::kReportEvery);
    EXPECT_GE(planHeard.size(), 3u);
    EXPECT_TRUE(std::is_sorted(planHeard.begin(), planHeard.end()));
    RecordingSurface stoppedPlan;
    picture.Plan(stoppedPlan, kLargestCanvasTwips, [](double) { return false; });
    EXPECT_EQ(stoppedPlan.Log.size(), ProgressSurface::kReportEvery - 1) << "nothing after";

    const auto draw = [&](const Progress& progress, bool& finished) {
      RecordingSurface s;
      const Canvas c = picture.Plan(s);
      s.Log.clear();
      finished = picture.Draw(s, c, progress);
      return s;
    };
    bool finished = false;
    const RecordingSurface plain = draw({}, finished);
    EXPECT_TRUE(finished);
    const auto reports = static_cast<int>(plain.Log.size() / ProgressSurface::kReportEvery);
    ASSERT_GE(reports, 3);

    std::vector<double> heard;
    const RecordingSurface going = draw(
        [&](double done) {
          heard.push_back(done);
          return true;
        },
        finished);
    EXPECT_TRUE(finished);
    EXPECT_EQ(going.Log, plain.Log);
    EXPECT_EQ(going.ForeColor, plain.ForeColor);
    EXPECT_EQ(going.FillColor, plain.FillColor);
    EXPECT_EQ(going.DrawWidth, plain.DrawWidth);
    ASSERT_EQ(heard.size(), static_cast<std::size_t>(reports));
    for (std::size_t i = 0; i < heard.size(); ++i) {
      EXPECT_GT(heard[i], i == 0 ? 0 : heard[i - 1]);
      EXPECT_LE(heard[i], 1);
    }

    // Stopped at the k-th report: the calls before it, and nothing after.
    for (int k : {1, 2, reports}) {
      SCOPED_TRACE(k);
      int asked = 0;
      const RecordingSurface stopped = draw([&](double) { return ++asked < k; }, finished);
      EXPECT_FALSE(finished);
      EXPECT_EQ(asked, k);
      const auto before = static_cast<std::ptrdiff_t>(k * ProgressSurface::kReportEvery - 1);
      EXPECT_EQ(stopped.Log,
                std::vector<SurfaceCall>(plain.Log.begin(), plain.Log.begin() + before));
    }
  }
}

}  // namespace
}  // namespace tarnel::test
