#pragma once

#include <cstdint>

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

// The edit view: clears the surface, draws the 500 grid, every link with its label and its
// direction dot, then every node. first is filled green, second red (first wins when they are
// the same node); "St" and "Fn" are blue with white outline and key. Either may be empty.
void DrawEditWeb(Surface& s, float Width, float Height, const Web& web, const NodePtr& first,
                 const NodePtr& second);

// The analysed web where the user placed it: critical links red and two pixels wide, other
// tree links blue and two pixels wide, the rest black; "St" and "Fn" red. No grid.
void DrawCriticalTree(Surface& s, const Web& web);

// The analysed web as a time line: one row per node in NodeTable order, a bar per task from
// its Distance, the time units numbered across the top, the grid over it all.
void DrawGantt(Surface& s, float Width, float Height, const Web& web);

}  // namespace tarnel
