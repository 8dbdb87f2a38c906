#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace tarnel {

// A topological order of a growing directed graph over the nodes 0 .. n-1, kept up to date as
// edges arrive (the dynamic topological sort of Pearce and Kelly). An edge that agrees with the
// order costs nothing to check; one against it searches only the nodes that lie between its two
// ends in the order, and only the edges against the order move nodes.
class LinkOrder {
 public:
  // Starts without edges from the given order: position[node] is the node's place, a
  // permutation of 0 .. n-1. Any order suits an empty graph; one close to the final order
  // keeps the repairs small.
  explicit LinkOrder(std::vector<int> position);

  // True when the edge from -> to would close a loop: to reaches from through the edges added
  // so far, or from is to.
  bool WouldLoop(int from, int to);

  // Adds the edge from -> to, which must not close a loop, and repairs the order.
  void Add(int from, int to);

 private:
  // Collects into found_ the nodes reachable from start (forward) or reaching it (backward)
  // whose position lies within [low, high]; stops early and returns true on reaching stop.
  bool Collect(int start, bool forward, int low, int high, int stop);

  std::vector<std::vector<int>> out_;
  std::vector<std::vector<int>> in_;
  std::vector<int> position_;  // position_[node]: its place in the order
  std::vector<char> seen_;     // scratch for Collect, all zero between calls
  std::vector<int> found_;
  std::vector<int> stack_;
};

// A depth-first order of a graph given as edges: position[node] for every node, taken in
// reverse postorder from the nodes in index order. Every edge goes forward in it (from a lower
// position to a higher one) but those that close a loop, so the graph is loop-free exactly when
// none goes backward.
std::vector<int> DepthFirstOrder(std::size_t nodes, const std::vector<std::pair<int, int>>& edges);

}  // namespace tarnel
