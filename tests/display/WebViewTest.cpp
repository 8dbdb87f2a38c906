#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/Analysis.h"
#include "display/DisplayFixture.h"
#include "display/ShiftedSurface.h"
#include "display/Views.h"
#include "display/WebIndex.h"
#include "display/WebView.h"

namespace tarnel::test {
namespace {

// Whether the segment meets the rectangle: an end inside, or a crossing of one of its edges.
bool SegmentMeets(double x1, double y1, double x2, double y2, const Rect& r) {
  const auto inside = [&](double x, double y) {
    return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
  };
  if (inside(x1, y1) || inside(x2, y2)) return true;
  const auto side = [](double ax, double ay, double bx, double by, double cx, double cy) {
    const double v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    return (v > 0) - (v < 0);
  };
  const auto crosses = [&](double ax, double ay, double bx, double by) {
    return side(x1, y1, x2, y2, ax, ay) * side(x1, y1, x2, y2, bx, by) <= 0 &&
           side(ax, ay, bx, by, x1, y1) * side(ax, ay, bx, by, x2, y2) <= 0;
  };
  return crosses(r.Left, r.Top, r.Right, r.Top) || crosses(r.Right, r.Top, r.Right, r.Bottom) ||
         crosses(r.Right, r.Bottom, r.Left, r.Bottom) || crosses(r.Left, r.Bottom, r.Left, r.Top);
}

class WebIndexTest : public DisplayTest {
 protected:
  // A web spread over (-20000 ... 40000) x (-10000 ... 30000), some nodes off the grid, some
  // keys wider than a cell, and links between any two; with hub, N0 is linked to every other
  // node as well, as "St" is to the tasks (lines of every length and slope from one point).
  void Build(uint32_t seed, bool hub = false) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> x(-20000, 40000), y(-10000, 30000);
    std::vector<NodePtr> nodes;
    for (int i = 0; i < 300; ++i) {
      const std::string key = "N" + std::to_string(i);
      float px = x(engine), py = y(engine);
      if (i % 3 != 0) {
        px = std::round(px / 500) * 500;
        py = std::round(py / 500) * 500;
      }
      nodes.push_back(Task(key, 1, px, py));
      if (i % 50 == 7) surface.TextWidths[key] = 9000;  // wider than any cell
    }
    for (int k = 0; k < 400;) {
      const NodePtr& a = nodes[engine() % nodes.size()];
      const NodePtr& b = nodes[engine() % nodes.size()];
      if (a == b || web.LinkTable.Exists(LinkKey(a->Key, b->Key)) ||
          web.LinkTable.Exists(LinkKey(b->Key, a->Key))) {
        continue;
      }
      if (ed.AddLink(a, b, 1) == LinkResult::Added) ++k;
    }
    for (std::size_t i = 1; hub && i < nodes.size(); ++i) {
      if (!web.LinkTable.Exists(LinkKey(nodes[i]->Key, nodes[0]->Key))) {
        ed.AddLink(nodes[0], nodes[i], 1);
      }
    }
    index.Build(web, surface);
  }

  // The answers of a walk of the tables.
  std::vector<const Node*> NodesWalked(const Rect& r) {
    std::vector<const Node*> out;
    web.NodeTable.ForEach([&](const NodePtr& N) {
      if (DrawnArea(*N, ReachOf(surface, *N)).Meets(r)) out.push_back(N.get());
    });
    return out;
  }
  std::vector<const Link*> LinksWalked(const Rect& r, double margin) {
    std::vector<const Link*> out;
    const Rect g = r.Grown(margin);
    web.LinkTable.ForEach([&](const LinkPtr& L) {
      if (SegmentMeets(L->Nd1->X, L->Nd1->Y, L->Nd2->X, L->Nd2->Y, g)) out.push_back(L.get());
    });
    return out;
  }
  void ExpectAsWalked(std::mt19937& engine) {
    std::uniform_real_distribution<double> x(-25000, 45000), y(-15000, 35000), size(0, 12000);
    for (int q = 0; q < 200; ++q) {
      const double left = x(engine), top = y(engine);
      const Rect r{left, top, left + size(engine), top + size(engine)};
      std::vector<const Node*> nodes;
      index.NodesIn(r, nodes);
      EXPECT_EQ(nodes, NodesWalked(r)) << q;
      std::vector<const Link*> links;
      index.LinksIn(r, 160, links);
      EXPECT_EQ(links, LinksWalked(r, 160)) << q;
      std::vector<NodePtr> near;
      index.NodesNear(left, top, 160, near);
      web.NodeTable.ForEach([&](const NodePtr& N) {
        const double dx = N->X - left, dy = N->Y - top;
        if (dx * dx + dy * dy <= 160 * 160) {
          EXPECT_NE(std::find(near.begin(), near.end(), N), near.end()) << N->Key;
        }
      });
      EXPECT_TRUE(std::is_sorted(near.begin(), near.end(), [&](const NodePtr& a, const NodePtr& b) {
        return std::stoi(a->Key.substr(1)) < std::stoi(b->Key.substr(1));
      }));
    }
  }

  WebIndex index;
};

TEST_F(WebIndexTest, AnswersAsAWalkOfTheTablesDoesInTheTablesOrder) {
  for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
    web.Clear();
    Build(seed, seed == 4);
    std::mt19937 engine(seed);
    ExpectAsWalked(engine);
    // Nodes dragged far away are found where they are now, and their links with them.
    for (const char* key : {"N4", "N7", "N299"}) {
      ed.MoveNode(N(key), 39500, -9500);
      index.Moved(N(key));
    }
    ExpectAsWalked(engine);
    EXPECT_GE(index.Reach().Right, 39500 + 160);
  }
}

TEST_F(WebIndexTest, NodesAtNoFinitePlaceAreLeftOutAndAnEmptyWebHasNoReach) {
  index.Build(web, surface);
  EXPECT_TRUE(index.Reach().Empty());
  Task("A", 1, 1000, 1000);
  Task("B", 1, std::numeric_limits<float>::infinity(), 1000);
  Task("C", 1, std::nanf(""), 0);
  index.Build(web, surface);
  std::vector<const Node*> nodes;
  index.NodesIn(Rect{-1e30, -1e30, 1e30, 1e30}, nodes);
  EXPECT_EQ(nodes, (std::vector<const Node*>{N("A").get()}));
  EXPECT_EQ(index.Reach(), (Rect{840, 840, 1160, 1160}));
}

// ---- the transform on the surface ----

TEST(ShiftedSurfaceTest, ScaledItMovesThenScalesAndWritesTextsInTheScaledFont) {
  RecordingSurface inner;
  inner.TextWidths["key"] = 100;
  {
    ShiftedSurface s(inner, -1000, -500, 2);
    s.DrawLine(1000, 500, 1500, 1000);
    s.DrawCircle(1500, 1000, 160);
    const TextSize key = s.MeasureText("key");
    EXPECT_EQ(key.Width, 100);  // measured in the scaled font, in this surface's twips
    EXPECT_EQ(key.Height, 180);
    s.PrintText(1100, 600, "key");
    s.FillPixelRect(10, 10, 5, 5);  // moved by -1000 / 15 = -67 pixels, then doubled
    EXPECT_EQ(inner.TextScale, 2);
  }
  EXPECT_EQ(inner.TextScale, 1);  // as it was
  ASSERT_EQ(inner.Log.size(), 5u);
  EXPECT_EQ(inner.Log[0].Args, (std::vector<float>{0, 0, 1000, 1000}));
  EXPECT_EQ(inner.Log[1].Args, (std::vector<float>{1000, 1000, 320}));
  EXPECT_EQ(inner.Log[3].Args, (std::vector<float>{200, 200}));
  EXPECT_EQ(inner.Log[4].Args, (std::vector<float>{-114, -46, 10, 10}));
}

// ---- the window's views ----

class WebViewTest : public DisplayTest {
 protected:
  WebViewTest() {
    frame.W = 8265;
    frame.H = 7410;
    surface.TextWidths = {{"A", 80}, {"B", 120}, {"St", 90}, {"Fn", 90}, {"1", 40}};
  }
  void Small() {
    const NodePtr a = Task("A", 1, 2000, 2000);
    const NodePtr b = Task("B", 1, 4000, 3000);
    Join(a, b);
    Task("C", 1, 6000, 1000);
    Rebuild();
  }
  ViewArea View(double left, double top, double scale) const {
    return ViewArea{ViewTransform{left, top, scale}, frame.ClientWidth(), frame.ClientHeight()};
  }
  void DrawView(const ViewArea& view, const NodePtr& first = {}, const NodePtr& second = {}) {
    index.Build(web, surface);
    surface.Log.clear();
    const Rect canvas = WebCanvas(index.Reach(), view.ClientWidth, view.ClientHeight);
    DrawEditView(surface, view, index,
                 EditGridArea(canvas, frame.W, frame.H, view.ClientWidth, view.ClientHeight), web,
                 first, second);
  }
  // Every drawing call but the grid's lines (measures and the state at Clear aside).
  std::vector<SurfaceCall> Shapes() const {
    std::vector<SurfaceCall> out;
    for (const SurfaceCall& c : surface.Log) {
      if (c.Op == "Clear" || c.Op == "MeasureText") continue;
      if (!(c.Op == "DrawLine" && c.ForeColor == kAppWorkspace)) out.push_back(c);
    }
    return out;
  }
  WebIndex index;
};

TEST_F(WebViewTest, AtActualSizeFromTheOriginItDrawsWhatTheEditViewDraws) {
  Small();
  DrawEditWeb(surface, frame.W, frame.H, web, N("A"), N("B"));
  const std::vector<SurfaceCall> whole = Shapes();
  const int gridLines = surface.Count("DrawLine") - static_cast<int>(web.LinkTable.Count());
  DrawView(View(0, 0, 1), N("A"), N("B"));
  EXPECT_EQ(Shapes(), whole);
  // The grid's lines that lie in the client area, no more.
  const int shownLines = surface.Count("DrawLine") - static_cast<int>(web.LinkTable.Count());
  EXPECT_GT(shownLines, 0);
  EXPECT_LE(shownLines, gridLines);
  for (const SurfaceCall& c : surface.Calls("DrawLine")) {
    if (c.ForeColor != kAppWorkspace) continue;
    EXPECT_LE(std::min(c.Args[0], c.Args[2]), frame.ClientWidth());
    EXPECT_LE(std::min(c.Args[1], c.Args[3]), frame.ClientHeight());
  }
}

TEST_F(WebViewTest, ZoomedAndScrolledItDrawsWhatTheViewHoldsThroughTheTransform) {
  Small();
  // At 200 % from (1000, 1000): the view holds 1000 ... 5012 x 1000 ... 4255 of the web.
  DrawView(View(1000, 1000, 2));
  const SurfaceCall a = NodeDisc(2000, 2000);
  EXPECT_EQ(a.Op, "");  // no disc at the web's own place
  bool found = false;
  for (const SurfaceCall& c : surface.Calls("DrawCircle")) {
    if (c.Args == std::vector<float>{2000, 2000, 320}) found = true;  // A at (2000-1000) x 2
  }
  EXPECT_TRUE(found);
  // The key centred in the font at twice its size: 160 twips wide on the surface.
  std::vector<SurfaceCall> texts = surface.Calls("PrintText");
  const auto key = std::find_if(texts.begin(), texts.end(),
                                [](const SurfaceCall& c) { return c.Text == "A"; });
  ASSERT_NE(key, texts.end());
  EXPECT_EQ(key->Args, (std::vector<float>{2000 - 80, 2000 - 180}));
  // C (6000, 1000) and "Fn" lie right of the view: not drawn.
  for (const SurfaceCall& c : texts) {
    EXPECT_NE(c.Text, "C");
    EXPECT_NE(c.Text, "Fn");
  }
  EXPECT_EQ(surface.Count("Clear"), 1);
}

TEST_F(WebViewTest, SmallScalesDrawLessNeverTexts) {
  Small();
  // 15 twips a pixel: a circle is 10.7 pixels across at 100 %.
  struct Case {
    double scale;
    bool texts, outlines, grid;
  };
  for (const Case c : {Case{1, true, true, true}, Case{0.6, true, true, true},
                       Case{0.5, false, true, true}, Case{0.25, false, true, true},
                       Case{0.2, false, false, false}, Case{0.01, false, false, false}}) {
    DrawView(View(0, 0, c.scale), N("A"));
    EXPECT_EQ(surface.Count("PrintText") > 0, c.texts) << c.scale;
    bool outlined = false, dots = false, greenDot = false;
    for (const SurfaceCall& d : surface.Calls("DrawCircle")) {
      outlined = outlined || d.DrawStyle == kSolid;
      if (d.DrawStyle == kInvisible && d.FillColor != d.BackColor) dots = true;
      if (d.DrawStyle == kInvisible && d.FillColor == kGreen) greenDot = true;
    }
    EXPECT_EQ(outlined, c.outlines) << c.scale;
    EXPECT_EQ(dots, !c.outlines) << c.scale;  // nodes as dots, no direction dots
    EXPECT_EQ(greenDot, !c.outlines) << c.scale;  // the selected node
    int grid = 0;
    for (const SurfaceCall& d : surface.Calls("DrawLine")) grid += d.ForeColor == kAppWorkspace;
    EXPECT_EQ(grid > 0, c.grid) << c.scale;
    // A dot is at least 1.5 pixels across.
    for (const SurfaceCall& d : surface.Calls("DrawCircle")) {
      if (!c.outlines) {
        EXPECT_GE(d.Args[2], 1.5 * 15 - 0.01) << c.scale;
      }
    }
  }
}

TEST_F(WebViewTest, TheCriticalPathViewDrawsWhatTheViewHolds) {
  Small();
  ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  index.Build(web, surface);
  surface.Log.clear();
  DrawCriticalTree(surface, web);
  const std::vector<SurfaceCall> whole = Shapes();
  surface.Log.clear();
  surface.FillColor = kInfoBackground;  // as before the first
  DrawCriticalView(surface, View(0, 0, 1), index, web);
  EXPECT_EQ(Shapes(), whole);  // the whole web lies in the window
  surface.Log.clear();
  DrawCriticalView(surface, View(5000, 0, 1), index, web);
  for (const SurfaceCall& c : surface.Calls("PrintText")) {
    EXPECT_NE(c.Text, "A");  // left of the view
    EXPECT_NE(c.Text, "St");
  }
}

TEST_F(WebViewTest, StartAndFinishStandAtTheCanvasEdges) {
  // The client area is 8025 x 6510; the window 8265 x 7410.
  struct Case {
    std::vector<Point> tasks;
    Point st, fn;
  };
  const HomePositions window = ComputeHomePositions(8265, 7410);
  const Case cases[] = {
      {{}, window.Start, window.Finish},
      {{{0, 0}, {7500, 6500}}, window.Start, window.Finish},  // inside: as always
      // At "Fn"'s home or right of it, inside the client area: its link would not run right.
      {{{2000, 2000}, {8000, 3500}}, window.Start, {8500, 3500}},
      {{{2000, 2000}, {20000, 3000}}, {500, 3500}, {20500, 3500}},  // past the right edge
      {{{-3000, 2000}, {4000, 2000}}, {-3500, 3500}, window.Finish},  // past the left edge
      // Past the bottom or the top: at the canvas's middle height, from 0 ... 21000 and
      // -7000 ... 6510 (-245 snaps toward zero).
      {{{2000, 20000}}, {500, 10500}, {window.Finish.X, 10500}},
      {{{2000, -6000}, {9000.4f, 100}}, {500, 0}, {9500, 0}},  // Fn's X snapped
  };
  for (const Case& c : cases) {
    web.Clear();
    int k = 0;
    for (const Point& p : c.tasks) Task("T" + std::to_string(k++), 1, p.X, p.Y);
    Rebuild();
    N("St")->X = N("Fn")->X = 99999;  // "St" and "Fn" themselves don't count
    const HomePositions hp = CanvasHomePositions(web, 8265, 7410, 8025, 6510);
    EXPECT_EQ(hp.Start.X, c.st.X) << k;
    EXPECT_EQ(hp.Start.Y, c.st.Y) << k;
    EXPECT_EQ(hp.Finish.X, c.fn.X) << k;
    EXPECT_EQ(hp.Finish.Y, c.st.Y) << k;
  }
}

// ---- the Gantt chart in the window ----

class GanttViewTest : public DisplayTest {
 protected:
  GanttViewTest() {
    frame.W = 900;
    frame.H = 900;
    surface.TwipsPerPixelX = surface.TwipsPerPixelY = 1;
    surface.TextHeight = 180;
  }
  void Tasks(int n) {
    NodePtr last;
    for (int i = 0; i < n; ++i) {
      const NodePtr t = Task("T" + std::to_string(i), 2);
      if (last) Join(last, t);
      last = t;
    }
    Rebuild();
    ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  }
};

TEST_F(GanttViewTest, RowsKeepAKeysHeightAndTheCanvasHoldsThemAll) {
  Tasks(30);
  const GanttArea area = PlanGanttView(surface, web, 900, 900, 660, 0);
  // 32 rows of 180 below the header: the canvas reaches the last key's bottom.
  EXPECT_GE(area.Bottom, 31 * 180 + 180);
  EXPECT_EQ(area.Extent.Rows, 30);
  EXPECT_EQ(area.Extent.TimeUnits, 60);
  surface.Clear();
  DrawGanttView(surface, web, area, 0, 0, 660);
  const std::vector<SurfaceCall> keys = surface.Calls("PrintText");
  EXPECT_EQ(keys[0].Args, (std::vector<float>{50, 180}));
  EXPECT_EQ(keys[29].Text, "T29");
  EXPECT_EQ(keys[29].Args, (std::vector<float>{50, 30 * 180}));
}

TEST_F(GanttViewTest, ScrolledDownTheHeaderStaysAtTheTop) {
  Tasks(30);
  const GanttArea area = PlanGanttView(surface, web, 900, 900, 660, 0);
  surface.Clear();
  DrawGanttView(surface, web, area, 0, 1800, 660);
  const std::vector<SurfaceCall> texts = surface.Calls("PrintText");
  // T9's row starts at 10 x 180 = 1800: at the top, under the header band, which is drawn last.
  const auto t9 = std::find_if(texts.begin(), texts.end(),
                               [](const SurfaceCall& c) { return c.Text == "T9"; });
  ASSERT_NE(t9, texts.end());
  EXPECT_EQ(t9->Args, (std::vector<float>{50, 0}));
  const auto band = std::find_if(surface.Log.begin(), surface.Log.end(), [](const SurfaceCall& c) {
    return c.Op == "FillPixelRect" && c.FillColor == c.BackColor;
  });
  ASSERT_NE(band, surface.Log.end());
  EXPECT_EQ(band->Args, (std::vector<float>{0, 0, 660, 180}));
  std::vector<std::string> after;
  for (auto it = band; it != surface.Log.end(); ++it) {
    if (it->Op == "PrintText") after.push_back(it->Text);
  }
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[0], "1");
  // Unscrolled, there is no band of its own.
  surface.Clear();
  DrawGanttView(surface, web, area, 0, 0, 660);
  for (const SurfaceCall& c : surface.SinceClear()) {
    EXPECT_FALSE(c.Op == "FillPixelRect" && c.FillColor == c.BackColor);
  }
}

TEST_F(GanttViewTest, AChartOfReadableRowsInsideTheWindowIsLaidOutAsAlways) {
  Tasks(2);  // 4 rows: (900 - 500) / 4 = 100 < 180: taller rows
  EXPECT_EQ(PlanGanttView(surface, web, 900, 900, 660, 0).Height, 500 + 4 * 180);
  frame.H = 2000;  // (2000 - 500) / 4 = 375: as always
  const GanttArea area = PlanGanttView(surface, web, 900, 2000, 660, 1100);
  EXPECT_EQ(area.Height, 2000);
  surface.Clear();
  DrawGanttView(surface, web, area, 0, 0, 660);
  const auto texts = [&] {
    std::vector<std::pair<std::string, std::vector<float>>> out;
    for (const SurfaceCall& c : surface.Calls("PrintText")) out.emplace_back(c.Text, c.Args);
    return out;
  };
  const auto view = texts();
  surface.Log.clear();
  DrawGantt(surface, 900, 2000, web);
  EXPECT_EQ(texts(), view);
}

}  // namespace
}  // namespace tarnel::test

namespace tarnel::test {
namespace {

TEST(ViewTransformTest, FitClampAndZoomAboutAPoint) {
  // A web of 40000 x 20000 in a client area of 8000 x 8000: a fifth, centred on the web.
  const Rect web{-2000, 0, 38000, 20000};
  ViewTransform fit = FitTransform(web, 8000, 8000);
  EXPECT_DOUBLE_EQ(fit.Scale, 0.2);
  EXPECT_DOUBLE_EQ(fit.Left, -2000);
  EXPECT_DOUBLE_EQ(fit.Top, 10000 - 20000);  // the view is taller than the web
  EXPECT_EQ(FitTransform(Rect{0, 0, 100, 100}, 8000, 8000).Scale, 1);  // never above 100 %

  // Zoomed about a point, that point of the web stays where it is on the client area.
  const ViewTransform z = ZoomedAbout(fit, 2, 3000, 1000);
  EXPECT_DOUBLE_EQ(z.ViewX(fit.WebX(3000)), 3000);
  EXPECT_DOUBLE_EQ(z.ViewY(fit.WebY(1000)), 1000);

  // Held inside the canvas, and centred where the canvas is the smaller.
  struct Case {
    ViewTransform in;
    ViewTransform out;
  };
  const Case cases[] = {
      {{-9000, -9000, 1}, {-2000, 0, 1}},
      {{90000, 90000, 1}, {30000, 12000, 1}},
      {{5000, 5000, 9}, {5000, 5000, 4}},            // no closer than 400 %
      {{5000, 5000, 0.01}, {-2000 + 20000 - 20000, 10000 - 20000, 0.2}},  // nor farther than fit
  };
  for (const Case& c : cases) {
    const ViewTransform t = ClampedTransform(c.in, web, 0.2, 8000, 8000);
    EXPECT_DOUBLE_EQ(t.Scale, c.out.Scale);
    EXPECT_DOUBLE_EQ(t.Left, c.out.Left) << c.in.Left;
    EXPECT_DOUBLE_EQ(t.Top, c.out.Top) << c.in.Top;
  }
}

}  // namespace
}  // namespace tarnel::test
