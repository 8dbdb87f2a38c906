#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/Link.h"
#include "model/Node.h"
#include "model/Web.h"

namespace tarnel {

// The web as dense arrays, for whoever reads all of it in one pass (the analysis), made once per
// refresh. Node i is NodeTable's i-th, then come the ends of links outside NodeTable; each node
// holds its index (DenseIndex), so a link's ends are found without a lookup. The links of each
// node stand together (compressed sparse rows) in the order of its Links. So a reader walks the
// nodes' and links' own memory in table order, and what it reads in another order (a
// topological one) lies in these arrays. They point into the web and are good until it changes.
//
// Order is a topological order of the indices ("St" first, the tasks in the order that the web's
// Order keeps for its loop test, "Fn" last). A web that the Editor did not make alone (a node the
// Order has not met, a link against its order, a link end outside NodeTable) has none: Sorted is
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
  std::size_t TableNodes = 0;     // the first TableNodes of Nodes are NodeTable's, in its order
  std::vector<int32_t> Order;     // when Sorted: the indices in a topological order
  std::vector<int32_t> FirstArc;  // node i's arcs: FirstArc[i] ... FirstArc[i + 1] - 1
  std::vector<Arc> Arcs;          // by arc
  std::vector<int32_t> PlaceOfArc;  // by arc: the link's place in LinkTable
  std::vector<Link*> Links;         // by place in LinkTable: the link
  int32_t Start = -1;
  int32_t Finish = -1;
  bool Sorted = false;  // Order holds every node, and every arc goes forward in it

 private:
  // The node's index in these arrays; a node met for the first time takes the next one.
  int32_t IndexOf(Node* n);
  // Scratch, kept so that a remake allocates little: the Order's places in sequence and the
  // index of the node at each place, each node's rank in Order, the arcs in LinkTable order
  // while they are sorted.
  std::vector<int> sequence_;
  std::vector<int32_t> indexOfPlace_;
  std::vector<int32_t> rank_;
  std::vector<int32_t> next_;
  std::vector<int32_t> fromByPlace_;
  std::vector<Arc> arcsByPlace_;
};

}  // namespace tarnel
