#pragma once

#include "display/Surface.h"
#include "display/ViewTransform.h"
#include "display/WebIndex.h"
#include "model/Grid.h"
#include "model/Node.h"
#include "model/Web.h"

namespace tarnel {

// The window's view of the web: the edit view and the critical path view on a canvas that
// reaches as far as the nodes do, shown through a transform (scroll and zoom) on the client
// area, drawing only what the view holds.

// The smallest and largest scale of the view: a web at most 1000 inches across fits, and
// 400 % is as close as it comes.
inline constexpr double kLargestScale = 4;
inline constexpr double kSmallestScale = 1.0 / 256;

// How much of the pictures the view draws at a scale.
enum class Detail {
  Full,    // as the views draw them
  Shapes,  // the lines and the circles: no keys, labels or direction dots, which can't be read
  Dots,    // the lines, and every node as a dot of its colour
};
// Full while a node's circle is at least kKeyedRadius pixels across on s (its key then has
// pixels enough to be read), Shapes while it is at least kShapedRadius, else Dots.
inline constexpr double kKeyedRadius = 6;
inline constexpr double kShapedRadius = 2.5;
Detail DetailAt(const Surface& s, double scale);
// The grid shows while its lines are at least kGridSpacing pixels apart.
inline constexpr double kGridSpacing = 8;
bool GridShownAt(const Surface& s, double scale);

// The canvas of the web, in its twips: the client area at 100 % from the origin, and where the
// nodes' pictures (reach) pass it, as far as they reach with a margin of one grid step, left
// and up by whole grid steps.
Rect WebCanvas(const Rect& reach, double ClientWidth, double ClientHeight);

// Where the nodes' pictures reach (each node's circle and key, measured on s).
Rect NodesReach(const Web& web, Surface& s);

// The home positions of "St" and "Fn": at the middle of the left and right edges of the canvas.
// Where the tasks' centres lie inside the client area, those of a window of this outer size
// (ComputeHomePositions), as always. Where a task's centre passes the client area's left or
// right edge (or, on the right, stands at or right of that home, as a laid-out web's may), the
// canvas's edge on that side lies two grid steps beyond the outermost task there, so "St" stands
// one step left of the leftmost task or "Fn" one step right of the rightmost one. Where a task's
// centre passes the top or the bottom, both stand at the middle height of the canvas, which
// reaches two grid steps beyond the outermost tasks there (and holds the client area). "St" and
// "Fn" themselves (the entries under those keys) do not count.
HomePositions CanvasHomePositions(const Web& web, float Width, float Height, float ClientWidth,
                                  float ClientHeight);

// The transform that shows the whole of area (web twips) centred in a client area of this
// size: at the largest scale that holds it, never above 100 % (nor below kSmallestScale).
ViewTransform FitTransform(const Rect& area, double ClientWidth, double ClientHeight);
// t with its scale held between smallest and kLargestScale and its scroll inside the canvas:
// a canvas narrower (or lower) than the view stands centred in it.
ViewTransform ClampedTransform(ViewTransform t, const Rect& canvas, double smallest,
                               double ClientWidth, double ClientHeight);
// t at scale, with the web's point under the client area's point (x, y) staying there.
ViewTransform ZoomedAbout(const ViewTransform& t, double scale, double x, double y);

// What the window's view shows: the transform and the client area's size in twips.
struct ViewArea {
  ViewTransform Transform;
  float ClientWidth = 0;
  float ClientHeight = 0;
  Rect Shown() const { return Transform.Shown(ClientWidth, ClientHeight); }
};

// The edit view through the view, on s in client twips: cleared, the 500 grid over gridArea
// (web twips) where it shows, then the links and the nodes that the view holds, at the view's
// detail, in the order, colours and sizes of DrawEditWeb; texts in the font scaled alike. At
// 100 % from the origin over the window's grid area, the picture of DrawEditWeb for a window of
// that size.
void DrawEditView(Surface& s, const ViewArea& view, const WebIndex& index, const Rect& gridArea,
                  const Web& web, const NodePtr& first, const NodePtr& second);

// The edit view's grid alone through the view, as DrawEditView draws it (no Clear).
void DrawEditGrid(Surface& s, const ViewArea& view, const Rect& gridArea);

// The grid area of the edit view for a window of outer size Width x Height: its grid (x from 0
// to Width, y from 0 to Height - 500) and, where the canvas passes the client area, the canvas.
Rect EditGridArea(const Rect& canvas, float Width, float Height, float ClientWidth,
                  float ClientHeight);

// The critical path view through the view, on a surface cleared before, as DrawCriticalTree
// draws it, of what the view holds, at the view's detail. outlined, when given, stands out by
// a green ring (kOutlineRadius) drawn under it.
inline constexpr float kOutlineRadius = 260;
void DrawCriticalView(Surface& s, const ViewArea& view, const WebIndex& index, const Web& web,
                      const Node* outlined = nullptr);

}  // namespace tarnel
