#pragma once

#include <string>

#include "model/Node.h"
#include "model/Web.h"

namespace tarnel {

// The tool-tip of a node in the critical path view: its key, its six times one a line, and
// whether it is on the critical path, on another longest path (critical, with a total float of
// 0, but not the path the tree marks) or not critical; for a node the analysis did not reach,
// its key and that.
std::string NodeTip(const Web& web, const Node& Nd);

}  // namespace tarnel
