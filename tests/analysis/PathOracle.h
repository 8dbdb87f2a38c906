#pragma once

#include <optional>
#include <vector>

#include "model/Web.h"

namespace tarnel::test {

// The Times of every node of NodeTable, in order, as the paths of the web give them, found by
// following every path (small webs only) with its own arithmetic. A node is reached when a
// path from "St" arrives with every candidate on the way >= 0; its early start is the largest
// such arrival; its late start the least that any path on through reached nodes gives, back
// from "Fn" (or from a node without a link to a reached node, as if it were linked to "Fn"),
// each link counting for the step it added to its From node's early start.
// All are none when the node is not reached, or when any value leaves the 16-bit range.
// Precondition: the search finishes Done on the web.
std::vector<std::optional<TaskTimes>> PathTimes(const Web& web);

}  // namespace tarnel::test
