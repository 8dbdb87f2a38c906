#include "files/LinkOrder.h"

#include <algorithm>
#include <cassert>

namespace tarnel {

LinkOrder::LinkOrder(std::vector<int> position)
    : out_(position.size()),
      in_(position.size()),
      position_(std::move(position)),
      seen_(position_.size(), 0) {}

bool LinkOrder::Collect(int start, bool forward, int low, int high, int stop) {
  found_.clear();
  stack_.assign(1, start);
  seen_[start] = 1;
  bool reached = false;
  while (!stack_.empty() && !reached) {
    const int n = stack_.back();
    stack_.pop_back();
    found_.push_back(n);
    for (const int next : forward ? out_[n] : in_[n]) {
      if (next == stop) {
        reached = true;
        break;
      }
      const int p = position_[next];
      if (!seen_[next] && p >= low && p <= high) {
        seen_[next] = 1;
        stack_.push_back(next);
      }
    }
  }
  for (const int n : found_) seen_[n] = 0;
  for (const int n : stack_) seen_[n] = 0;
  return reached;
}

bool LinkOrder::WouldLoop(int from, int to) {
  if (from == to) return true;
  const int low = position_[to];
  const int high = position_[from];
  if (high < low) return false;  // the edge agrees with the order
  return Collect(to, true, low, high, from);
}

void LinkOrder::Add(int from, int to) {
  assert(!WouldLoop(from, to));
  const int low = position_[to];
  const int high = position_[from];
  out_[from].push_back(to);
  in_[to].push_back(from);
  if (high < low) return;

  // Everything `to` reaches up to `from`'s place must move behind everything that reaches
  // `from` down to `to`'s place; both groups keep their inner order and share their old places.
  Collect(to, true, low, high, -1);
  std::vector<int> ahead = found_;
  Collect(from, false, low, high, -1);
  std::vector<int> behind = found_;
  auto byPosition = [&](int a, int b) { return position_[a] < position_[b]; };
  std::sort(ahead.begin(), ahead.end(), byPosition);
  std::sort(behind.begin(), behind.end(), byPosition);

  std::vector<int> places;
  places.reserve(ahead.size() + behind.size());
  for (const int n : behind) places.push_back(position_[n]);
  for (const int n : ahead) places.push_back(position_[n]);
  std::sort(places.begin(), places.end());
  std::size_t i = 0;
  for (const int n : behind) position_[n] = places[i++];
  for (const int n : ahead) position_[n] = places[i++];
}

std::vector<int> DepthFirstOrder(std::size_t nodes, const std::vector<std::pair<int, int>>& edges) {
  // The edges grouped by their From node.
  std::vector<int> first(nodes + 1, 0), to(edges.size());
  for (const auto& e : edges) ++first[e.first + 1];
  for (std::size_t i = 0; i < nodes; ++i) first[i + 1] += first[i];
  std::vector<int> fill(first.begin(), first.end() - 1);
  for (const auto& [a, b] : edges) to[fill[a]++] = b;

  // Without recursion: a path of 32767 nodes must not exhaust the stack.
  std::vector<int> position(nodes, -1);
  std::vector<int> next(first.begin(), first.end() - 1);  // each node's next edge to follow
  std::vector<char> entered(nodes, 0);
  std::vector<int> path;
  int place = static_cast<int>(nodes);
  for (std::size_t root = 0; root < nodes; ++root) {
    if (entered[root]) continue;
    entered[root] = 1;
    path.push_back(static_cast<int>(root));
    while (!path.empty()) {
      const int n = path.back();
      if (next[n] < first[n + 1]) {
        const int m = to[next[n]++];
        if (!entered[m]) {
          entered[m] = 1;
          path.push_back(m);
        }
      } else {
        position[n] = --place;  // finished: behind everything it reaches
        path.pop_back();
      }
    }
  }
  return position;
}

}  // namespace tarnel
