#pragma once

#include <cstdint>
#include <optional>

#include "model/Web.h"

namespace tarnel::test {

// What an analysis finds, set by hand, for a test that draws or reads a state no analysis of
// its web would leave. A call makes the web's dense view and an analysis over it that found
// nothing, unless the view holds the node or link already (what was set before then stays).
inline AnalysisOutputs& Analysed(Web& web, bool held) {
  AnalysisOutputs& out = web.Analysed;
  if (!out.Valid || out.Of != web.Dense.Made || !held) {
    web.Dense.Make(web);
    const std::size_t n = web.Dense.NodeCount();
    out.Distance.assign(n, -1);
    out.InArc.assign(n, -1);
    out.Times.assign(n, TaskTimes{});
    out.Timed = false;
    out.Marks.assign(web.Dense.Links.size(), 0);
    out.Of = web.Dense.Made;
    out.Valid = true;
  }
  return out;
}

inline void SetDistance(Web& web, const Node& n, int32_t d) {
  Analysed(web, web.Dense.Holds(n)).Distance[n.DenseIndex] = d;
}

// in: a link into n, or nullptr for none.
inline void SetInLink(Web& web, const Node& n, const Link* in) {
  AnalysisOutputs& out = Analysed(web, web.Dense.Holds(n) && (!in || web.Dense.Holds(*in)));
  out.InArc[n.DenseIndex] = in != nullptr ? in->DenseIndex : -1;
}

inline void SetMarks(Web& web, const Link& l, bool inTree, bool critical) {
  Analysed(web, web.Dense.Holds(l)).Marks[l.DenseIndex] = static_cast<uint8_t>(
      (inTree ? AnalysisOutputs::kInTree : 0) | (critical ? AnalysisOutputs::kCritical : 0));
}

}  // namespace tarnel::test
