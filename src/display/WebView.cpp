#include "display/WebView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "display/ShiftedSurface.h"
#include "display/Views.h"
#include "model/Numbers.h"

namespace tarnel {

namespace {

constexpr double kGridStep = 500;
constexpr double kMargin = 500;      // one grid step around the outermost nodes
constexpr double kHomeMargin = 1000;  // "St" and "Fn" one grid step beyond the outermost tasks
constexpr double kSlackPixels = 3;    // line widths and outlines reach this far past a shape
constexpr double kDotPixels = 1.5;    // the least radius of a node drawn as a dot
// About the widest label a link can have: seven digits, a sign, a point and an exponent.
constexpr const char* kWidestLabel = "-8.888888e+38";

float AsFloat(double v) {
  return static_cast<float>(std::clamp<double>(v, -3.0e38, 3.0e38));
}

double PixelsPerTwip(const Surface& s, double scale) {
  const double px = s.TwipsToPixelsX(1) * scale;
  return px > 0 && std::isfinite(px) ? px : 1;
}

// Grid lines 500 apart, as DrawGrid draws them, over area where it meets shown.
void DrawViewGrid(Surface& s, const Rect& area, const Rect& shown) {
  const Rect r{std::max(area.Left, shown.Left), std::max(area.Top, shown.Top),
               std::min(area.Right, shown.Right), std::min(area.Bottom, shown.Bottom)};
  if (r.Empty()) return;
  GridLines g;
  g.ColumnPitch = g.RowPitch = static_cast<int64_t>(kGridStep);
  g.Left = static_cast<int64_t>(std::ceil(r.Left / kGridStep) * kGridStep);
  g.Top = static_cast<int64_t>(std::ceil(r.Top / kGridStep) * kGridStep);
  g.LastColumn = static_cast<int64_t>(std::floor(r.Right / kGridStep) * kGridStep);
  g.LastRow = static_cast<int64_t>(std::floor(r.Bottom / kGridStep) * kGridStep);
  g.ColumnsStart = AsFloat(r.Top);
  g.ColumnsEnd = AsFloat(r.Bottom);
  g.RowsStart = AsFloat(r.Left);
  g.RowsEnd = AsFloat(r.Right);
  DrawGridLines(s, g);
}

// A node too small for its circle: a disc without outline of its fill, or of its outline
// colour where the fill is the plain white.
void DrawDot(Surface& s, const Node& N, float radius) {
  if (s.FillColor == kWhite) s.FillColor = s.ForeColor;
  s.DrawStyle = kInvisible;
  s.DrawCircle(N.X, N.Y, radius);
  s.DrawStyle = kSolid;
}

// What the view holds and how it draws it.
struct Shown {
  Rect Area;       // the web's part in the view, grown by the slack
  double Slack;    // a few pixels in web twips
  Detail Level;
  float DotRadius;  // web twips
};

Shown ShownBy(const Surface& s, const ViewArea& view) {
  const double scale = view.Transform.Scale;
  const double px = PixelsPerTwip(s, scale);
  Shown shown;
  shown.Slack = kSlackPixels / px;
  shown.Area = view.Shown().Grown(shown.Slack);
  shown.Level = DetailAt(s, scale);
  shown.DotRadius = static_cast<float>(std::max<double>(kNodeRadius, kDotPixels / px));
  if (shown.Level != Detail::Dots) shown.DotRadius = kNodeRadius;
  return shown;
}

void DrawNodeAt(Surface& s, const Node& N, const Shown& shown) {
  if (shown.Level == Detail::Dots) {
    DrawDot(s, N, shown.DotRadius);
  } else {
    DrawNodeDisc(s, N, shown.Level == Detail::Full);
  }
}

}  // namespace

Detail DetailAt(const Surface& s, double scale) {
  const double radius = s.TwipsToPixelsX(kNodeRadius) * scale;
  if (radius >= kKeyedRadius) return Detail::Full;
  if (radius >= kShapedRadius) return Detail::Shapes;
  return Detail::Dots;
}

bool GridShownAt(const Surface& s, double scale) {
  return s.TwipsToPixelsX(static_cast<float>(kGridStep)) * scale >= kGridSpacing;
}

Rect WebCanvas(const Rect& reach, double ClientWidth, double ClientHeight) {
  Rect c{0, 0, std::max(0.0, ClientWidth), std::max(0.0, ClientHeight)};
  if (reach.Empty()) return c;
  // Left and up by whole grid steps, so that the grid's lines stay where they were.
  if (reach.Left < c.Left) c.Left = std::floor((reach.Left - kMargin) / kGridStep) * kGridStep;
  if (reach.Top < c.Top) c.Top = std::floor((reach.Top - kMargin) / kGridStep) * kGridStep;
  if (reach.Right > c.Right) c.Right = reach.Right + kMargin;
  if (reach.Bottom > c.Bottom) c.Bottom = reach.Bottom + kMargin;
  return c;
}

Rect NodesReach(const Web& web, Surface& s) {
  Rect r;
  web.NodeTable.ForEach([&](const NodePtr& N) {
    if (!std::isfinite(N->X) || !std::isfinite(N->Y)) return;
    const NodeReach n = ReachOf(s, *N);
    r = r.United(DrawnArea(*N, n));
  });
  return r;
}

HomePositions CanvasHomePositions(const Web& web, float Width, float Height, float ClientWidth,
                                  float ClientHeight) {
  const Node* start = web.StartNode().get();
  const Node* finish = web.FinishNode().get();
  Rect tasks;
  web.NodeTable.ForEach([&](const NodePtr& N) {
    if (N.get() == start || N.get() == finish) return;
    if (!std::isfinite(N->X) || !std::isfinite(N->Y)) return;
    tasks = tasks.United({N->X, N->Y, N->X, N->Y});
  });
  HomePositions hp = ComputeHomePositions(Width, Height);
  if (tasks.Empty()) return hp;
  // The canvas's left and right edges: the window's where no task passes the client area.
  if (tasks.Left < 0) {
    hp.Start.X = AsFloat(tasks.Left - kHomeMargin + kGridStep);
    float y = hp.Start.Y;
    SnapToGrid(hp.Start.X, y);
  }
  // Also where a task stands at or right of the window's home, which would leave its link to "Fn"
  // running right to left.
  if (tasks.Right > ClientWidth || tasks.Right >= hp.Finish.X) {
    hp.Finish.X = AsFloat(tasks.Right + kHomeMargin - kGridStep);
    float y = hp.Finish.Y;
    SnapToGrid(hp.Finish.X, y);
  }
  // Where a task passes the client area's top or bottom, both at the canvas's middle height.
  if (tasks.Top < 0 || tasks.Bottom > ClientHeight) {
    const double top = std::min(0.0, tasks.Top - kHomeMargin);
    const double bottom = std::max(static_cast<double>(ClientHeight), tasks.Bottom + kHomeMargin);
    float x = 0;
    float y = AsFloat((top + bottom) / 2);
    SnapToGrid(x, y);
    hp.Start.Y = hp.Finish.Y = y;
  }
  return hp;
}

ViewTransform FitTransform(const Rect& area, double ClientWidth, double ClientHeight) {
  ViewTransform t;
  if (area.Empty() || !(ClientWidth > 0) || !(ClientHeight > 0)) return t;
  double scale = 1;
  if (area.Width() > 0) scale = std::min(scale, ClientWidth / area.Width());
  if (area.Height() > 0) scale = std::min(scale, ClientHeight / area.Height());
  t.Scale = std::max(kSmallestScale, scale);
  t.Left = (area.Left + area.Right) / 2 - ClientWidth / t.Scale / 2;
  t.Top = (area.Top + area.Bottom) / 2 - ClientHeight / t.Scale / 2;
  return t;
}

ViewTransform ClampedTransform(ViewTransform t, const Rect& canvas, double smallest,
                               double ClientWidth, double ClientHeight) {
  if (!(t.Scale > 0) || !std::isfinite(t.Scale)) t.Scale = 1;
  t.Scale = std::clamp(t.Scale, std::min(smallest, kLargestScale), kLargestScale);
  if (canvas.Empty()) return t;
  const auto place = [](double at, double low, double high, double shown) {
    if (high - low <= shown) return (low + high) / 2 - shown / 2;
    if (!std::isfinite(at)) return low;
    return std::clamp(at, low, high - shown);
  };
  t.Left = place(t.Left, canvas.Left, canvas.Right, ClientWidth / t.Scale);
  t.Top = place(t.Top, canvas.Top, canvas.Bottom, ClientHeight / t.Scale);
  return t;
}

ViewTransform ZoomedAbout(const ViewTransform& t, double scale, double x, double y) {
  ViewTransform z = t;
  z.Scale = scale;
  z.Left = t.WebX(x) - x / scale;
  z.Top = t.WebY(y) - y / scale;
  return z;
}

Rect EditGridArea(const Rect& canvas, float Width, float Height, float ClientWidth,
                  float ClientHeight) {
  const Rect window{0, 0, Width, Height - 500.0f};
  const Rect client{0, 0, std::max(0.0f, ClientWidth), std::max(0.0f, ClientHeight)};
  return canvas == client ? window : window.United(canvas);
}

void DrawEditGrid(Surface& s, const ViewArea& view, const Rect& gridArea) {
  const ViewTransform& t = view.Transform;
  if (!GridShownAt(s, t.Scale)) return;
  ShiftedSurface v(s, AsFloat(-t.Left), AsFloat(-t.Top), t.Scale);
  DrawViewGrid(v, gridArea, ShownBy(s, view).Area);
}

void DrawEditView(Surface& s, const ViewArea& view, const WebIndex& index, const Rect& gridArea,
                  const Web& web, const NodePtr& first, const NodePtr& second) {
  const ViewTransform& t = view.Transform;
  ShiftedSurface v(s, AsFloat(-t.Left), AsFloat(-t.Top), t.Scale);
  const Shown shown = ShownBy(s, view);
  v.Clear();
  if (GridShownAt(s, t.Scale)) DrawViewGrid(v, gridArea, shown.Area);
  v.ForeColor = kBlack;
  v.FillColor = v.BackColor;
  v.DrawWidth = 1;

  const bool full = shown.Level == Detail::Full;
  double reach = shown.Slack;
  if (full && index.LinkCount() > 0) {
    const TextSize label = v.MeasureText(kWidestLabel);
    reach = std::max<double>({reach, kNodeRadius, label.Width / 2, label.Height / 2});
  }
  std::vector<const Link*> links;
  index.LinksIn(shown.Area, reach, links);
  for (const Link* L : links) DrawEditLink(v, *L, full);
  v.DrawStyle = kSolid;

  const Node* start = web.StartNode().get();
  const Node* finish = web.FinishNode().get();
  std::vector<const Node*> nodes;
  index.NodesIn(shown.Area, nodes);
  for (const Node* N : nodes) {
    SetEditNodeColours(v, N, first.get(), second.get(), start, finish);
    DrawNodeAt(v, *N, shown);
  }
}

void DrawCriticalView(Surface& s, const ViewArea& view, const WebIndex& index, const Web& web,
                      const Node* outlined) {
  const ViewTransform& t = view.Transform;
  ShiftedSurface v(s, AsFloat(-t.Left), AsFloat(-t.Top), t.Scale);
  const Shown shown = ShownBy(s, view);
  v.ForeColor = kBlack;
  std::vector<const Link*> links;
  index.LinksIn(shown.Area, shown.Slack, links);
  for (const Link* L : links) {
    SetCriticalLinkPen(v, web, *L);
    v.DrawLine(L->Nd1->X, L->Nd1->Y, L->Nd2->X, L->Nd2->Y);
  }
  v.DrawWidth = 1;

  const Node* start = web.StartNode().get();
  const Node* finish = web.FinishNode().get();
  std::vector<const Node*> nodes;
  index.NodesIn(shown.Area, nodes);
  for (const Node* N : nodes) {
    if (N == outlined) {
      v.FillColor = kGreen;
      v.DrawStyle = kInvisible;
      const float ring = shown.Level == Detail::Dots ? shown.DotRadius * 2 : kOutlineRadius;
      v.DrawCircle(N->X, N->Y, ring);
      v.DrawStyle = kSolid;
    }
    SetCriticalNodeColours(v, N, start, finish);
    DrawNodeAt(v, *N, shown);
  }
}

}  // namespace tarnel
