#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/Link.h"
#include "model/Node.h"

namespace tarnel {

class Web;

// The web as dense arrays, for whoever reads all of it in one pass (the analysis), made once per
// refresh: node i is the i-th of a topological order ("St" first, the tasks in the order that the
// web's Order keeps for its loop test, "Fn" last), and the links of each node stand together
// (compressed sparse rows, one arc per link) in the order of its Links, so a pass along the order
// walks the arrays from one end to the other. Each node holds its index and each link its arc
// (their DenseIndex), so a link's ends are found without a lookup. The arrays point into the web
// and are good until it changes; the web keeps the last one made, with what the analysis found
// over it (AnalysisOutputs).
//
// A web that the Editor did not make alone (a node the Order has not met, a link against its
// order, a link end outside NodeTable) gets the nodes in NodeTable order, then the ends of links
// outside NodeTable; Sorted is then false and a reader must find an order of its own.
class DenseWeb {
 public:
  struct Arc {
    int32_t To;
    float Length;
  };

  // Makes the arrays of the web; "St" and "Fn" may be missing (Start, Finish -1).
  void Make(const Web& web);

  std::size_t NodeCount() const { return Nodes.size(); }

  std::vector<const Node*> Nodes;  // by index
  std::vector<int32_t> FirstArc;   // node i's arcs: FirstArc[i] ... FirstArc[i + 1] - 1
  std::vector<Arc> Arcs;           // by arc
  std::vector<const Link*> Links;  // by arc: the link
  int32_t Start = -1;
  int32_t Finish = -1;
  bool Sorted = false;  // every arc goes to a higher index
  bool WholeLengths = false;  // every arc's Length a whole number in -32767 ... 32767
  uint64_t Made = 0;    // how many times it was made: what was found over an earlier one is void

  // Whether the view holds the node or link, under its DenseIndex.
  bool Holds(const Node& n) const {
    const int32_t i = n.DenseIndex;
    return i >= 0 && static_cast<std::size_t>(i) < Nodes.size() && Nodes[i] == &n;
  }
  bool Holds(const Link& l) const {
    const int32_t a = l.DenseIndex;
    return a >= 0 && static_cast<std::size_t>(a) < Links.size() && Links[a] == &l;
  }

 private:
  // Through the Order's sequence, as the Editor keeps it: false when the web is not as the
  // Editor leaves it (then the arrays are made from the tables, unsorted).
  bool MakeInOrder(const Web& web, const Node* st, const Node* fn);
  void MakeFromTables(const Web& web);
  // The node's index in these arrays; a node met for the first time takes the next one.
  int32_t IndexOf(const Node* n) {
    if (Holds(*n)) [[likely]] return n->DenseIndex;
    return Append(n);
  }
  int32_t Append(const Node* n);
};

// What the last analysis found, by the indices of the dense view that it read: the web's own
// (Web::Dense), good until that one is made again. Written by the analysis alone; read through
// Web::Distance, InLink, Times, InTree and Critical.
struct AnalysisOutputs {
  bool Valid = false;  // false: no analysis since the view was made, or it was cleared
  uint64_t Of = 0;     // the view it was found over (DenseWeb::Made)
  std::vector<int32_t> Distance;  // by node: -1 not reached
  std::vector<int32_t> InArc;     // by node: the arc of its InLink, -1 none
  std::vector<TaskTimes> Times;   // by node, when Timed: of the reached ones
  bool Timed = false;
  std::vector<uint8_t> Marks;  // by arc: kInTree | kCritical
  // Whether its labelling could choose the InLinks on the way, and how many analyses did not
  // try since (the analysis's own business).
  bool Chose = true;
  uint32_t SinceChoosing = 0;
  static constexpr uint8_t kInTree = 1;
  static constexpr uint8_t kCritical = 2;
};

}  // namespace tarnel
