#include "files/LinkOrder.h"

#include <algorithm>
#include <cassert>
#include <numeric>

namespace tarnel {

LinkOrder::LinkOrder(std::size_t nodes)
    : out_(nodes), in_(nodes), position_(nodes), seen_(nodes, 0) {
  std::iota(position_.begin(), position_.end(), 0);
}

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

}  // namespace tarnel
