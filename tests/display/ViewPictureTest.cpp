#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/Analysis.h"
#include "display/DisplayFixture.h"
#include "display/ShiftedSurface.h"
#include "display/ViewPicture.h"
#include "display/Views.h"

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

void ExpectCanvas(const Canvas& got, const Canvas& want) {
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
  Canvas Want;  // Left, Top, Width, Height, ViewWidth, ViewHeight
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
  std::function<void()> Build;
  Canvas Want;
};

TEST_F(ViewPictureTest, GanttChartIsLaidOutForEveryRowAndTimeUnitAndDrawnWhole) {
  const auto parallel = [this](int n) {
    return [this, n] {
      for (int i = 1; i <= n; ++i)
        Task(std::to_string(i), 1, static_cast<float>(500 * (i % 19)), 500);
      Rebuild();
      ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
    };
  };
  // Keys 100 wide: the key column is 200 wide.
  const std::vector<GanttCase> cases = {
      // N = 4, F = 5: the window's own layout fits; the chart to its row and column lines' ends.
      {"two tasks",
       [this] {
         Build({{"A", 1000, 1000}, {"B", 2000, 1000}});
       },
       {0, 0, 10000, 7500, 10000, 8000}},
      // 82 rows of 100 need 8200 + 500.
      {"many rows", parallel(80), {0, 0, 10000, 8200, 10000, 8700}},
      // F = 150: 151 columns of 100 after the key column.
      {"many time units",
       [this] {
         Build({{"A", 1000, 1000}, {"B", 2000, 1000}, {"C", 3000, 1000}}, 50);
       },
       {0, 0, 15300, 7500, 15300, 8000}},
      // Rows stop where the chart's 16-bit positions do.
      {"rows past the chart's reach", parallel(400), {0, 0, 10000, 32967, 10000, 33467}},
  };
  for (const GanttCase& k : cases) {
    SCOPED_TRACE(k.Name);
    web.Clear();
    k.Build();

    const Exported e = Export(PictureView::Gantt);
    ExpectCanvas(e.Area, k.Want);
    const auto view = WindowView([&](Surface& s) {
      s.Clear();
      DrawGantt(s, e.Area.ViewWidth, e.Area.ViewHeight, web);
    });
    EXPECT_EQ(e.Calls, view);
    // Every key, number and bar lies on the canvas.
    const double right = e.Area.Width / surface.TwipsPerPixelX;
    const double bottom = e.Area.Height / surface.TwipsPerPixelY;
    for (const SurfaceCall& c : e.Calls) {
      if (c.Op == "PrintText") {
        EXPECT_LT(c.Args[0] + 100, e.Area.Width) << c;
        EXPECT_LE(c.Args[1] + surface.TextHeight, e.Area.Height) << c;
      } else if (c.Op == "FillPixelRect" && c.FillColor != kInfoBackground) {
        EXPECT_LE(c.Args[0] + c.Args[2], right) << c;
        EXPECT_LE(c.Args[1] + c.Args[3], bottom) << c;
      }
    }
  }
}

TEST_F(ViewPictureTest, EmptyWebsAndAStoppedAnalysisGiveTheClientAreaAsTheWindowShowsIt) {
  const Canvas client{0, 0, 9760, 7100, 10000, 8000};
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

}  // namespace
}  // namespace tarnel::test
