#include "display/ViewPicture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "display/ShiftedSurface.h"
#include "display/Views.h"
#include "model/Numbers.h"

namespace tarnel {

namespace {

constexpr double kGridStep = 500;
constexpr double kMargin = 500;      // one grid step around the outermost nodes
constexpr double kLeastPitch = 100;  // the Gantt chart's smallest row height and column width
// The chart places rows and bars at 16-bit twips; past the last place, room for the last
// row's key (taller than a row of 100) and bar.
constexpr double kGanttReach = std::numeric_limits<int16_t>::max() + 2 * kLeastPitch;
// The widest key column the chart takes, less its 100.
constexpr double kWidestKey = std::numeric_limits<int16_t>::max() - kLeastPitch;
// The bottom of the chart's column lines lies this far above the Height it is drawn with.
constexpr double kColumnLineGap = 500;

float AsFloat(double v) {
  return static_cast<float>(
      std::clamp<double>(v, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max()));
}

}  // namespace

ViewPicture::ViewPicture(const Web& web, PictureView view, WindowSize window, NodePtr first,
                         NodePtr second)
    : web_(web),
      view_(view),
      window_(window),
      first_(std::move(first)),
      second_(std::move(second)) {}

Canvas ViewPicture::Plan(Surface& s) const {
  const bool drawn =
      web_.NodeTable.Count() > 0 && (view_ != PictureView::Gantt || web_.FinishNode());
  if (view_ == PictureView::Edit || (view_ == PictureView::CriticalTree && drawn)) {
    return NodeCanvas(s);
  }
  if (view_ == PictureView::Gantt && drawn) return GanttCanvas(s);
  // The cleared surface as the window shows it.
  Canvas c;
  c.Width = std::max(0.0f, window_.ClientWidth);
  c.Height = std::max(0.0f, window_.ClientHeight);
  c.ViewWidth = window_.Width;
  c.ViewHeight = window_.Height;
  return c;
}

Canvas ViewPicture::NodeCanvas(Surface& s) const {
  constexpr double inf = std::numeric_limits<double>::infinity();
  double minX = inf, minY = inf, maxX = -inf, maxY = -inf;
  web_.NodeTable.ForEach([&](const NodePtr& N) {
    if (!std::isfinite(N->X) || !std::isfinite(N->Y)) return;
    // The key is centred on the node and may be wider than its circle.
    const TextSize key = s.MeasureText(N->Key);
    const double halfWidth = std::max<double>(kNodeRadius, key.Width / 2.0);
    const double halfHeight = std::max<double>(kNodeRadius, key.Height / 2.0);
    minX = std::min(minX, N->X - halfWidth);
    maxX = std::max(maxX, N->X + halfWidth);
    minY = std::min(minY, N->Y - halfHeight);
    maxY = std::max(maxY, N->Y + halfHeight);
  });

  double left = 0, top = 0;
  double right = std::max(0.0f, window_.ClientWidth);
  double bottom = std::max(0.0f, window_.ClientHeight);
  // Where nodes reach past the client area, the canvas follows them with a margin; left and
  // up by whole grid steps, so that the grid's lines stay where they were.
  if (minX <= maxX) {
    if (minX < left) left = std::floor((minX - kMargin) / kGridStep) * kGridStep;
    if (minY < top) top = std::floor((minY - kMargin) / kGridStep) * kGridStep;
    if (maxX > right) right = maxX + kMargin;
    if (maxY > bottom) bottom = maxY + kMargin;
  }
  Canvas c;
  c.Left = left;
  c.Top = top;
  c.Width = right - left;
  c.Height = bottom - top;
  // The grid's horizontal lines run to Width, its vertical ones to Height - 500.
  c.ViewWidth = std::max(window_.Width, AsFloat(right));
  c.ViewHeight = std::max(window_.Height, AsFloat(bottom + 500));
  return c;
}

Canvas ViewPicture::GanttCanvas(Surface& s) const {
  const auto N = static_cast<double>(web_.NodeTable.Count());
  const NodePtr finish = web_.FinishNode();
  const double F = std::max(0, static_cast<int>(finish->Distance));

  // The key column as the chart measures it: the widest task key, rounded, plus 100.
  double label = 0;
  web_.NodeTable.ForEach([&](const NodePtr& Nd) {
    if (IsReservedKey(Nd->Key)) return;
    const float w = s.MeasureText(Nd->Key).Width;
    if (w > label) label = std::clamp(RoundHalfEven(w), 0.0, kWidestKey);
  });
  label += kLeastPitch;

  const double wide = std::min(label + kLeastPitch * (F + 1), kGanttReach);
  const double tall = kColumnLineGap + std::min(kLeastPitch * N, kGanttReach);
  Canvas c;
  c.ViewWidth = std::max(window_.Width, AsFloat(wide));
  c.ViewHeight = std::max(window_.Height, AsFloat(tall));
  c.Width = std::max<double>(window_.ClientWidth, c.ViewWidth);
  c.Height = std::max<double>(window_.ClientHeight, c.ViewHeight - kColumnLineGap);
  return c;
}

void ViewPicture::Draw(Surface& s, const Canvas& canvas) const {
  const bool empty = web_.NodeTable.Count() == 0;
  switch (view_) {
    case PictureView::Edit: {
      ShiftedSurface moved(s, AsFloat(-canvas.Left), AsFloat(-canvas.Top));
      if (canvas.Left < 0 || canvas.Top < 0) {
        // The view's grid starts at the views' origin; the same lattice (the shift is whole
        // grid steps) goes under the whole canvas first.
        moved.AfterClear = [&canvas](Surface& inner) {
          DrawGrid(inner, AsFloat(canvas.Width), AsFloat(canvas.Height + 500), 500, 500, 0, 0);
        };
      }
      DrawEditWeb(moved, canvas.ViewWidth, canvas.ViewHeight, web_, first_, second_);
      return;
    }
    case PictureView::CriticalTree: {
      ShiftedSurface moved(s, AsFloat(-canvas.Left), AsFloat(-canvas.Top));
      moved.Clear();
      if (!empty) DrawCriticalTree(moved, web_);
      return;
    }
    case PictureView::Gantt:
      s.Clear();
      if (!empty && web_.FinishNode()) DrawGantt(s, canvas.ViewWidth, canvas.ViewHeight, web_);
      return;
    case PictureView::Cleared:
      s.Clear();
      return;
  }
}

}  // namespace tarnel
