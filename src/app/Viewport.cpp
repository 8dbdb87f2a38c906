/*
 * Keeps the zoom and scroll of the web's views within bounds and turns them into drawing calls and
 * scroll bar values. Index and PlanGantt come first: they record the client size, which both
 * share, and the canvas or chart layout that positions are held against. The navigation methods
 * then set a raw position and end in Hold or HoldGantt, which pull it back into range.
 */
#include "app/Viewport.h"

#include <algorithm>
#include <cmath>

namespace tarnel {

namespace {
constexpr double kFitMargin = 500;  // one grid step around the web when it is fitted
// A chart larger than the client area reaches this much further, so that its last row and
// time unit scroll clear of the scroll bars over the picture.
constexpr double kBarRoom = 500;

// HoldGantt and Bars both measure with this, so the bar's range matches the scroll's. With a page
// of 8000, a length of 8000 stays and cannot scroll, while 8001 becomes 8501.
double ChartLength(double length, double page) {
  return length > page ? length + kBarRoom : length;
}
}  // namespace

void Viewport::Index(const Web& web, Surface& s, const Frame& frame) {
  index_.Build(web, s);
  indexed_ = &web;
  nodes_ = web.NodeTable.Count();
  links_ = web.LinkTable.Count();
  clientWidth_ = frame.ClientWidth();
  clientHeight_ = frame.ClientHeight();
  // Order matters: the canvas needs the rebuilt index, the grid area needs the canvas, and Hold
  // needs the new canvas and client size.
  canvas_ = WebCanvas(index_.TasksReach(), clientWidth_, clientHeight_);
  gridArea_ = EditGridArea(canvas_, frame.Width(), frame.Height(), clientWidth_, clientHeight_);
  Hold();
}

bool Viewport::Current(const Web& web) const {
  // A changed node or link count makes the index stale even while DirtyWeb is false.
  return indexed_ == &web && !web.DirtyWeb && nodes_ == web.NodeTable.Count() &&
         links_ == web.LinkTable.Count();
}

void Viewport::Moved(const NodePtr& Nd) {
  index_.Moved(Nd);
  // United, so the canvas only grows here; the next Index sets it afresh and can shrink it.
  canvas_ = canvas_.United(WebCanvas(index_.TasksReach(), clientWidth_, clientHeight_));
  gridArea_ = gridArea_.United(canvas_);
}

void Viewport::Reset() {
  index_.Clear();
  indexed_ = nullptr;
  transform_ = ViewTransform{};
  ganttLeft_ = ganttTop_ = 0;
}

Point Viewport::ToWeb(float X, float Y) const {
  if (transform_.Identity()) return {X, Y};
  return {static_cast<float>(transform_.WebX(X)), static_cast<float>(transform_.WebY(Y))};
}

void Viewport::DrawEdit(Surface& s, const Web& web, const NodePtr& first,
                        const NodePtr& second) const {
  DrawEditView(s, Area(), index_, gridArea_, web, first, second);
}

void Viewport::DrawGrid(Surface& s) const {
  DrawEditGrid(s, Area(), gridArea_);
}

void Viewport::DrawCritical(Surface& s, const Web& web, const Node* outlined) const {
  DrawCriticalView(s, Area(), index_, web, outlined);
}

void Viewport::PlanGantt(const Web& web, Surface& s, const Frame& frame) {
  clientWidth_ = frame.ClientWidth();
  clientHeight_ = frame.ClientHeight();
  gantt_ = PlanGanttView(s, web, frame.Width(), frame.Height(), clientWidth_, clientHeight_);
  HoldGantt();
}

void Viewport::DrawGantt(Surface& s, const Web& web) const {
  DrawGanttView(s, web, gantt_, ganttLeft_, ganttTop_, clientWidth_);
}

Rect Viewport::FitArea() const {
  const Rect reach = index_.Reach();
  if (reach.Empty()) return Rect{0, 0, clientWidth_, clientHeight_};
  // The canvas too, so that the fitted view shows all there is to scroll to: no scroll bar
  // stays with a sliver to move.
  return reach.Grown(kFitMargin).United(canvas_);
}

double Viewport::Smallest() const {
  // A small web could fit at more than 1; the cap keeps 100 % within reach. A fit of 2.5 gives 1,
  // one of 0.3 stays.
  return std::min(1.0, FitTransform(FitArea(), clientWidth_, clientHeight_).Scale);
}

void Viewport::Hold() {
  transform_ = ClampedTransform(transform_, canvas_, Smallest(), clientWidth_, clientHeight_);
}

void Viewport::HoldGantt() {
  const auto place = [](double at, double length, double page) {
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. A chart
    // of 10000 in a page of 8000 counts as 10500, so it scrolls from 0 to 2500.
    return std::clamp(at, 0.0, std::max(0.0, length - page));
  };
  ganttLeft_ = place(ganttLeft_, ChartLength(gantt_.Right, clientWidth_), clientWidth_);
  ganttTop_ = place(ganttTop_, ChartLength(gantt_.Bottom, clientHeight_), clientHeight_);
}

void Viewport::ScrollBy(bool gantt, double dx, double dy) {
  if (gantt) {
    ganttLeft_ += dx;
    ganttTop_ += dy;
    HoldGantt();
    return;
  }
  // Client twips become web twips: at scale 0.5, a scroll of 100 moves Left by 200.
  transform_.Left += dx / transform_.Scale;
  transform_.Top += dy / transform_.Scale;
  Hold();
}

void Viewport::ScrollTo(bool gantt, double x, double y) {
  if (gantt) {
    ganttLeft_ = x;
    ganttTop_ = y;
    HoldGantt();
    return;
  }
  // The inverse of the positions that Bars reports.
  transform_.Left = canvas_.Left + x / transform_.Scale;
  transform_.Top = canvas_.Top + y / transform_.Scale;
  Hold();
}

void Viewport::ZoomAbout(double factor, double x, double y) {
  const double smallest = Smallest();
  // Clamped before ZoomedAbout, so that the fixed point is worked out for the scale really used.
  const double scale = std::clamp(transform_.Scale * factor, std::min(smallest, kLargestScale),
                                  kLargestScale);
  transform_ = ZoomedAbout(transform_, scale, x, y);
  Hold();
}

void Viewport::SetScale(double scale) {
  ZoomAbout(scale / transform_.Scale, clientWidth_ / 2.0, clientHeight_ / 2.0);
}

void Viewport::Fit() {
  transform_ = FitTransform(FitArea(), clientWidth_, clientHeight_);
  Hold();
}

void Viewport::CentreOn(double x, double y) {
  // Half the visible web length: 8000 client twips at scale 2 show 4000, so Left is x - 2000.
  transform_.Left = x - clientWidth_ / transform_.Scale / 2;
  transform_.Top = y - clientHeight_ / transform_.Scale / 2;
  Hold();
}

ScrollBars Viewport::Bars(bool gantt) const {
  ScrollBars b;
  b.Horizontal.Page = clientWidth_;
  b.Vertical.Page = clientHeight_;
  if (gantt) {
    b.Horizontal.Length = ChartLength(gantt_.Right, clientWidth_);
    b.Vertical.Length = ChartLength(gantt_.Bottom, clientHeight_);
    b.Horizontal.Position = ganttLeft_;
    b.Vertical.Position = ganttTop_;
    return b;
  }
  if (canvas_.Empty()) return b;
  const double s = transform_.Scale;
  b.Horizontal.Length = canvas_.Width() * s;
  b.Vertical.Length = canvas_.Height() * s;
  // Where the view starts before the canvas's edge the difference is negative, and the bar stands
  // at 0.
  b.Horizontal.Position = std::max(0.0, (transform_.Left - canvas_.Left) * s);
  b.Vertical.Position = std::max(0.0, (transform_.Top - canvas_.Top) * s);
  return b;
}

}  // namespace tarnel
