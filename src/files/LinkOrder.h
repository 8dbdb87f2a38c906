#pragma once

#include <cstddef>
#include <vector>

namespace tarnel {

// A topological order of a growing directed graph over the nodes 0 .. n-1, kept up to date as
// edges arrive (the dynamic topological sort of Pearce and Kelly). An edge that agrees with the
// order costs nothing to check; one against it searches only the nodes that lie between its two
// ends in the order. So the loop test of each new link is cheap where a search of everything
// reachable would make reading a large web quadratic.
class LinkOrder {
 public:
  explicit LinkOrder(std::size_t nodes);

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

}  // namespace tarnel
