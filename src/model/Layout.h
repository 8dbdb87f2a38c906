#pragma once

#include <vector>

#include "model/Grid.h"
#include "model/Node.h"
#include "model/Web.h"

namespace tarnel {

// The automatic layout of a web: the tasks in columns by rank, every link running left to
// right, the rows of each column ordered to keep crossings few.

// Columns stand four grid steps apart, rows two: room for a key beside its neighbours and for
// a link's label between two columns.
inline constexpr float kLayoutColumnPitch = 4 * kGridPitch;
inline constexpr float kLayoutRowPitch = 2 * kGridPitch;

// A task and the place the layout gives it.
struct Placement {
  NodePtr Nd;
  Point At;
};

// Lays out the tasks of the web ("St", "Fn" and their links left out), in NodeTable order, each
// on a grid point:
// - a task's rank is the number of links on the longest path of task links that ends at it
//   (0 for a task without a predecessor); column c = rank + 1 stands at X = 500 + c x
//   kLayoutColumnPitch, so that every task stands to the right of all its predecessors and of
//   "St"'s home (X 500) in column 0;
// - the tasks of a column stand on rows kLayoutRowPitch apart from Y = 500, each column centred
//   on the tallest; their order comes from sweeps that move each task towards the mean height
//   of its neighbours in the columns on either side, and the order with the fewest crossings
//   between neighbouring columns is kept.
// The web's links must close no loop (the Editor refuses those that would). Linear in the size
// of the web for each of a fixed number of sweeps, but for the sorting of the columns.
std::vector<Placement> ArrangeWeb(const Web& web);

}  // namespace tarnel
