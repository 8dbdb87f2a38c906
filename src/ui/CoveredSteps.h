#pragma once

#include <cstdint>
#include <vector>

#include "ui/QtSurface.h"

namespace tarnel {

// The key of one end of a line, in the line's stepping coordinates (x along its steps), with
// its width, whether it is level and which end it is. Lines whose ends share a key very
// likely share that end; a key is never 0.
uint32_t LineEndKey(double x, double y, int width, bool level, bool last);

// Many lines often leave one point: every link from the start node, or into the finish node.
// Near that point they cover the same pixels again and again, and only the last line to
// cover a pixel decides its colour. For lines given in drawing order, this sets each line's
// skipFrom ... skipTo to steps where two lines drawn later, of the same width and direction
// and through the same end, lie on either side of it less than a pixel apart: there its
// pixels are theirs, so the picture is the same without them. The ends shared by many lines
// are found in a sample of the lines; the work is shared out over threads.
void SkipCoveredSteps(const std::vector<QtSurface::Op*>& lines);

}  // namespace tarnel
