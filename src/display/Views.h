#pragma once

#include <cstdint>
#include <optional>

#include "display/Surface.h"
#include "model/Node.h"
#include "model/Web.h"

namespace tarnel {

// The radius of a node's circle in every view, in twips; also that of the disc that clears
// the room for a link's label in the edit view.
inline constexpr float kNodeRadius = 160;

// The views of the web. Width and Height are the main window's outer size in twips; every
// view draws in full on the surface and keeps no state of its own.

// Grid lines one pixel wide in the application workspace colour: vertical ones at GridLeft,
// GridLeft + ColumnPitch, ... up to Width, from GridTop down to Height - 500; horizontal ones
// at GridTop, GridTop + RowPitch, ... up to Height - RowPitch, from x = 0 to Width. ForeColor
// and DrawWidth are as before afterwards. Both pitches must be positive.
void DrawGrid(Surface& s, float Width, float Height, int16_t RowPitch, int16_t ColumnPitch,
              int16_t GridLeft, int16_t GridTop);

// The lines of a grid, drawn as DrawGrid draws them: vertical ones at x = Left, Left +
// ColumnPitch, ... while x <= LastColumn, from Top down to ColumnsEnd; horizontal ones at y =
// Top, Top + RowPitch, ... while y <= LastRow, from x = RowsStart to RowsEnd. The vertical ones
// start at ColumnsStart instead where that is given. Both pitches must be positive.
struct GridLines {
  int64_t Left = 0;
  int64_t Top = 0;
  int64_t ColumnPitch = 0;
  int64_t RowPitch = 0;
  int64_t LastColumn = 0;
  int64_t LastRow = 0;
  float ColumnsEnd = 0;
  std::optional<float> ColumnsStart;
  float RowsStart = 0;
  float RowsEnd = 0;
};
void DrawGridLines(Surface& s, const GridLines& g);

// The edit view: clears the surface, draws the 500 grid, every link with its label and its
// direction dot, then every node. first is filled green, second red (first wins when they are
// the same node); "St" and "Fn" are blue with white outline and key. Either may be empty.
void DrawEditWeb(Surface& s, float Width, float Height, const Web& web, const NodePtr& first,
                 const NodePtr& second);

// The parts of those two views, each drawn as they draw it. A link of the edit view: its line,
// and when labelled its label on a disc of FillColor (which the view keeps at BackColor) and
// its direction dot. A node's disc in FillColor and ForeColor, and its key when keyed. The
// colours of a node of the edit view (first, second, "St" and "Fn" by identity), of a node and
// of a link of the critical path view.
void DrawEditLink(Surface& s, const Link& L, bool labelled);
void DrawNodeDisc(Surface& s, const Node& N, bool keyed);
void SetEditNodeColours(Surface& s, const Node* N, const Node* first, const Node* second,
                        const Node* start, const Node* finish);
void SetCriticalNodeColours(Surface& s, const Node* N, const Node* start, const Node* finish);
void SetCriticalLinkPen(Surface& s, const Web& web, const Link& L);

// The analysed web where the user placed it: critical links red and two pixels wide, other
// tree links blue and two pixels wide, the rest black; "St" and "Fn" red. No grid.
void DrawCriticalTree(Surface& s, const Web& web);

// The analysed web as a time line: one row per node in NodeTable order, a bar per task from
// its Distance, the time units numbered across the top, the grid over it all.
void DrawGantt(Surface& s, float Width, float Height, const Web& web);

// How much of the Gantt chart a picture holds: the first Rows task rows in NodeTable order, of
// AllRows, and the time units 1 ... TimeUnits, of AllTimeUnits.
struct ChartExtent {
  int32_t Rows = 0;
  int32_t AllRows = 0;
  int32_t TimeUnits = 0;
  int32_t AllTimeUnits = 0;
  bool Whole() const { return Rows == AllRows && TimeUnits == AllTimeUnits; }
  friend bool operator==(const ChartExtent&, const ChartExtent&) = default;
};

// The Gantt chart of a picture: laid out as DrawGantt lays it out for a window of Width x
// Height, with positions and sizes in 32-bit twips where the window's chart has 16-bit ones, and
// drawn on a canvas of Right x Bottom twips with nothing past its edges: the rows and time units
// of Extent, the background to the canvas's edges, the grid no further, bars cut at its right
// edge.
struct GanttArea {
  float Width = 0;
  float Height = 0;
  double Right = 0;
  double Bottom = 0;
  ChartExtent Extent;
};

// The area of the whole chart, with the texts measured on s: laid out for a window of at least
// Width x Height that has a row of 100 twips for every node and a time unit of 100 twips for
// every unit of the project and one more; the canvas reaches every task's key, every time unit's
// number and that one more time unit, where the bars end. A side that would pass largest ends
// there, holding the rows or time units that fit whole; the key column is never cut, so a key
// wider than largest makes a canvas wider than that. "Fn" must be in NodeTable.
GanttArea PlanGanttPicture(Surface& s, const Web& web, float Width, float Height, double largest);

// The chart on the area, on a surface cleared before.
void DrawGanttPicture(Surface& s, const Web& web, const GanttArea& area);

// The area of the chart as the window shows it: laid out as DrawGantt lays it out for a window
// of Width x Height, but with rows no lower than a key is tall (readable) and 32-bit places, on a
// canvas that holds the whole chart and at least the client area. A chart whose rows are that
// tall in the window and that fits in the client area is the window's chart as it always was.
GanttArea PlanGanttView(Surface& s, const Web& web, float Width, float Height, float ClientWidth,
                        float ClientHeight);

// The chart of the area on a surface cleared before, scrolled so that its point (Left, Top)
// shows at the top-left corner of the client area, with its header band (the time units'
// numbers, from y = 0 to RowHeight) kept in view at the top.
void DrawGanttView(Surface& s, const Web& web, const GanttArea& area, double Left, double Top,
                   float ClientWidth);

}  // namespace tarnel
