#pragma once

#include "app/Frame.h"
#include "display/Surface.h"
#include "display/ViewTransform.h"
#include "display/Views.h"
#include "display/WebIndex.h"
#include "display/WebView.h"
#include "model/Grid.h"
#include "model/Node.h"
#include "model/Web.h"

namespace tarnel {

// The window's view of the web: how far the edit view and the critical path view are zoomed
// and scrolled (one transform, which both share), how far the Gantt chart is scrolled (at
// 100 %), and what the last refresh found: the spatial index over the nodes and links, the
// canvas, the client area's size and the Gantt chart's layout. Scroll positions are held
// inside the canvas and the scale between the whole web in the window and 400 %.
class Viewport {
 public:
  // The edit view or the critical path view after the refresh's rebuild: indexes the web as it
  // stands, measuring on s, for a window of the frame's size, and holds the transform inside
  // the new canvas.
  void Index(const Web& web, Surface& s, const Frame& frame);
  // Whether the index is of the web as it stands: built for it, and no change since (DirtyWeb).
  bool Current(const Web& web) const;
  // A drag moved Nd: it is found and drawn where it stands now, and the canvas follows it.
  void Moved(const NodePtr& Nd);
  // 100 % from the origin, the Gantt chart from its top-left corner; the index forgotten.
  void Reset();

  const WebIndex& index() const { return index_; }
  const ViewTransform& transform() const { return transform_; }
  const Rect& canvas() const { return canvas_; }
  ViewArea Area() const { return {transform_, clientWidth_, clientHeight_}; }
  // The web's point under a point of the client area (twips).
  Point ToWeb(float X, float Y) const;

  // The views on s. The edit view clears the surface first, the others draw on one cleared.
  void DrawEdit(Surface& s, const Web& web, const NodePtr& first, const NodePtr& second) const;
  // The edit view's grid alone (an empty web).
  void DrawGrid(Surface& s) const;
  // outlined: a node to show with a ring around it, or none.
  void DrawCritical(Surface& s, const Web& web, const Node* outlined) const;
  // Plans the Gantt chart for the frame's size (texts measured on s) and holds its scroll inside
  // it; then draws it.
  void PlanGantt(const Web& web, Surface& s, const Frame& frame);
  void DrawGantt(Surface& s, const Web& web) const;

  // Navigation. gantt: the Gantt chart's scroll, else the transform. Lengths and points are
  // client twips; a scroll moves the view over the canvas (positive: right and down).
  void ScrollBy(bool gantt, double dx, double dy);
  // Puts the view at this distance from the canvas's (or chart's) top-left corner.
  void ScrollTo(bool gantt, double x, double y);
  // Zooms by factor about the client area's point (x, y), which keeps its place on the web.
  void ZoomAbout(double factor, double x, double y);
  // At scale, about the middle of the client area.
  void SetScale(double scale);
  // The whole web in the window, centred.
  void Fit();
  // The web's point (x, y) in the middle of the client area.
  void CentreOn(double x, double y);

  // The scroll bars for the frame.
  ScrollBars Bars(bool gantt) const;

 private:
  void Hold();
  void HoldGantt();
  // The scale that shows the whole web: the least there is.
  double Smallest() const;
  Rect FitArea() const;

  WebIndex index_;
  const Web* indexed_ = nullptr;  // the web the index is of
  std::size_t nodes_ = 0;
  std::size_t links_ = 0;
  ViewTransform transform_;
  Rect canvas_;
  Rect gridArea_;
  float clientWidth_ = 0;
  float clientHeight_ = 0;
  GanttArea gantt_;
  double ganttLeft_ = 0;
  double ganttTop_ = 0;
};

}  // namespace tarnel
