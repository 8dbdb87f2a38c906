#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/Link.h"
#include "model/Node.h"
#include "model/Web.h"

namespace tarnel {

// The web as dense arrays, for whoever reads all of it in one pass (the analysis), made once per
// refresh: node i is the i-th of a topological order ("St" first, the tasks in the order that the
// web's Order keeps for its loop test, "Fn" last), and the links of each node stand together
// (compressed sparse rows) in the order of its Links. Each node holds its index (DenseIndex), so a
// link's ends are found without a lookup. It points into the web and is good until the web
// changes.
//
// A web that the Editor did not make alone (a node the Order has not met, a link against its
// order) gets the nodes in NodeTable order and then the ends of links outside NodeTable; Sorted is
// then false and a reader must find an order of its own.
class DenseWeb {
 public:
  struct Arc {
    int32_t To;
    float Length;
  };

  // Makes the arrays of the web; "St" and "Fn" may be missing (Start, Finish -1).
  void Make(const Web& web);

  std::size_t NodeCount() const { return Nodes.size(); }

  std::vector<Node*> Nodes;       // by index
  std::vector<int32_t> FirstArc;  // node i's arcs: FirstArc[i] ... FirstArc[i + 1] - 1
  std::vector<Arc> Arcs;          // by arc
  std::vector<int32_t> From;      // by arc
  // By arc: the link as LinkTable holds it (a reference to the table's own entry), and its
  // place in LinkTable; by place in LinkTable: its arc.
  std::vector<const LinkPtr*> Links;
  std::vector<Link*> LinkObjects;  // by arc: the link itself
  std::vector<int32_t> ArcOfPlace;
  int32_t Start = -1;
  int32_t Finish = -1;
  bool Sorted = false;  // every arc goes to a higher index

 private:
  // The node's index in these arrays; a node met for the first time takes the next one.
  int32_t IndexOf(Node* n);
  // Scratch, kept so that a remake allocates little: the Order's sequence, and the arcs in
  // LinkTable order while they are sorted.
  std::vector<const Node*> sequence_;
  std::vector<int32_t> next_;
  std::vector<Arc> arcsByPlace_;
  std::vector<const LinkPtr*> linksByPlace_;
  std::vector<Link*> objectsByPlace_;
  std::vector<int32_t> fromByPlace_;
};

}  // namespace tarnel
