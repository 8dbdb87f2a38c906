/*
 * Keeps nodes in an order where every link goes from a lower position to a higher one, and tells
 * whether one node reaches another. Reaches compares positions, then runs and ranks, and searches
 * the links only when neither settles it. A search that fails is remembered, so that AddLink can
 * use it for the opposite link. AddLink moves nodes only when the new link goes against the order,
 * and its caller must have ruled out a loop. Runs are chains of linked nodes with consecutive
 * ranks.
 */
#include "model/NodeOrder.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <utility>
#include <vector>

namespace tarnel {

// A link is two neighbouring cells: cell c holds the target and sits in the source's out chain,
// cell c + 1 holds the source and sits in the target's in chain. Either half leads to the other by
// a step of one.
void NodeOrder::PutLink(int from, int to) {
  int c;
  if (!freePairs_.empty()) {
    c = freePairs_.back();
    freePairs_.pop_back();
  } else {
    c = static_cast<int>(cells_.size());
    cells_.resize(cells_.size() + 2);  // room was made
  }
  const auto chain = [&](int cell, int place, int& head) {
    cells_[cell] = Cell{place, head, kNone};
    if (head != kNone) cells_[head].prev = cell;
    head = cell;
  };
  chain(c, to, entries_[from].out);
  chain(c + 1, from, entries_[to].in);
}

int NodeOrder::FindLink(int from, int to) const {
  // A link that is here is in both chains: walked side by side, the search ends with the
  // shorter one.
  for (int a = entries_[from].out, b = entries_[to].in; a != kNone && b != kNone;
       a = cells_[a].next, b = cells_[b].next) {
    if (cells_[a].place == to) return a;
    if (cells_[b].place == from) return b - 1;
  }
  return kNone;
}

void NodeOrder::Unchain(int c, int& chain) {
  const Cell cell = cells_[c];
  if (cell.prev != kNone) {
    cells_[cell.prev].next = cell.next;
  } else {
    chain = cell.next;
  }
  if (cell.next != kNone) cells_[cell.next].prev = cell.prev;
}

// c must be the first cell of its pair: the source is read from c + 1, and the pair is freed under
// c.
void NodeOrder::TakeLink(int c) {
  Entry& from = entries_[cells_[c + 1].place];
  Entry& to = entries_[cells_[c].place];
  Unchain(c, from.out);
  Unchain(c + 1, to.in);
  freePairs_.push_back(c);  // room was made
}

int NodeOrder::Find(const Node* n) const {
  return PlaceOf(n);
}

int NodeOrder::FindOrAdd(Node* n) {
  const int p = Find(n);
  return p != kNone ? p : Add(n, false);
}

void NodeOrder::AddNode(Node* n, bool first) {
  Add(n, first);
}

int NodeOrder::Add(Node* n, bool first) {
  assert(n && Find(n) == kNone);
  RoomFor(entries_);
  RoomFor(runs_);
  KeepPositionsClose(1);
  // Places are reused, so a remembered search could otherwise be taken for one from a different
  // node.
  testedStart_ = kNone;
  int p;
  if (freePlaces_.empty()) {
    p = static_cast<int>(entries_.size());
    entries_.emplace_back();
  } else {
    p = freePlaces_.back();
    freePlaces_.pop_back();
  }
  n->OrderPlace = p;
  Entry& e = entries_[p];
  e.node = n;
  e.position = static_cast<std::int32_t>(first ? --lowest_ : ++highest_);
  e.rank = 0;
  e.run = NewRun();
  e.runNext = e.runPrev = kNone;
  e.out = e.in = kNone;
  runs_[e.run] = {p, p, 1};
  return p;
}

void NodeOrder::RemoveNode(Node* n) {
  const int p = Find(n);
  if (p == kNone) return;
  KeepPositionsClose(0);
  RoomFor(runs_, 2);  // for the two splits at most
  RoomFor(freeRuns_);
  RoomFor(freePlaces_);
  Entry& e = entries_[p];
  std::size_t links = 0;
  for (int c = e.out; c != kNone; c = cells_[c].next) ++links;
  for (int c = e.in; c != kNone; c = cells_[c].next) ++links;
  RoomFor(freePairs_, links);
  testedStart_ = kNone;
  links_ -= links;
  while (e.out != kNone) TakeLink(e.out);
  while (e.in != kNone) TakeLink(e.in - 1);
  // The splits leave p alone in a run: A-p-B becomes A and p-B, then p and B. Only then can the
  // number of p's run be freed.
  if (e.runPrev != kNone) SplitRunAfter(e.runPrev);
  if (e.runNext != kNone) SplitRunAfter(p);
  freeRuns_.push_back(e.run);
  e.run = kNone;
  e.node = nullptr;
  n->OrderPlace = kNone;
  freePlaces_.push_back(p);
}

void NodeOrder::AddLink(Node* from, Node* to) {
  const int f = FindOrAdd(from);
  const int t = FindOrAdd(to);
  assert(f != t && "a link to itself is a loop");
  RoomForLink();
  RoomFor(freeRuns_);  // for the run that a join ends
  const std::int64_t low = entries_[t].position, high = entries_[f].position;

  // A link against the order: everything `to` reaches up to `from`'s position moves behind
  // everything that reaches `from` down to `to`'s position; each group keeps its inner order,
  // and together they take the positions they held before. The loop test has usually just
  // searched the first group.
  std::vector<int> ahead, behind;
  std::vector<std::int32_t> positions;
  if (low < high) {
    // A remembered search serves only if it went from t towards f and failed, for then found_
    // holds the whole first group.
    if (testedStart_ != t || testedTarget_ != f) {
      [[maybe_unused]] const bool loop = Collect(t, true, low, high, kNone);
      assert(!loop);
    }
    testedStart_ = kNone;
    ahead.swap(found_);
    Collect(f, false, low, high, kNone);
    behind.swap(found_);
    const auto byPosition = [&](int a, int b) {
      return entries_[a].position < entries_[b].position;
    };
    std::sort(ahead.begin(), ahead.end(), byPosition);
    std::sort(behind.begin(), behind.end(), byPosition);
    positions.reserve(ahead.size() + behind.size());
    // With `to` at 2, a node x that it leads to at 3 and `from` at 5, the positions 2, 3 and 5 are
    // dealt out again: `from` gets 2, `to` 3 and x 5. Nodes outside both groups stay where they
    // are.
    for (const int n : behind) positions.push_back(entries_[n].position);
    for (const int n : ahead) positions.push_back(entries_[n].position);
    std::sort(positions.begin(), positions.end());
  }

  // Nothing below allocates.
  testedStart_ = kNone;
  std::size_t i = 0;
  for (const int n : behind) entries_[n].position = positions[i++];
  for (const int n : ahead) entries_[n].position = positions[i++];
  PutLink(f, t);
  ++links_;
  // A node has at most one successor and one predecessor on its run, so the link joins two runs
  // only from the tail of one to the head of the other. Other links are left to the search.
  if (entries_[f].runNext == kNone && entries_[t].runPrev == kNone) JoinRuns(f, t);
}

void NodeOrder::RemoveLink(const Node* from, const Node* to) {
  const int f = Find(from);
  const int t = Find(to);
  if (f == kNone || t == kNone) return;
  RoomFor(runs_);  // for the split
  testedStart_ = kNone;
  const int c = FindLink(f, t);
  if (c == kNone) return;
  RoomFor(freePairs_);
  TakeLink(c);
  --links_;
  // Only a link that held a run together splits it; the parts are not joined to other runs through
  // their remaining links.
  if (entries_[f].runNext == t) SplitRunAfter(f);
}

bool NodeOrder::Reaches(const Node* from, const Node* to) {
  if (from == to) return true;
  const int a = Find(from);
  const int b = Find(to);
  if (a == kNone || b == kNone) return false;  // a node the order has not met has no links
  const Entry& ea = entries_[a];
  const Entry& eb = entries_[b];
  if (ea.position > eb.position) return false;  // every path goes forward
  // Each step along a run is a link, so a lower rank on the same run proves a path without a
  // search.
  if (ea.run == eb.run && ea.rank < eb.rank) return true;
  return SearchFinds(a, b);
}

bool NodeOrder::SearchFinds(int start, int target) {
  const bool found =
      Collect(start, true, entries_[start].position, entries_[target].position, target);
  // A search that found its target stopped early and left found_ incomplete, so only a failed one
  // is worth remembering.
  testedStart_ = found ? kNone : start;
  testedTarget_ = target;
  return found;
}

void NodeOrder::Arrange(const std::vector<Node*>& nodes) {
  // Without links any order is one in which every link goes forward; with links, this one
  // might not be.
  assert(links_ == 0);
  if (links_ != 0) return;
  for (Node* n : nodes) FindOrAdd(n);
  KeepPositionsClose(nodes.size());
  // The nodes go in front of all others, in the order given: with lowest_ at 0, three nodes get
  // -3, -2 and -1.
  std::int64_t p = lowest_ - static_cast<std::int64_t>(nodes.size());
  lowest_ = p;
  for (Node* n : nodes) entries_[Find(n)].position = static_cast<std::int32_t>(p++);
  testedStart_ = kNone;
}

void NodeOrder::Sequence(std::vector<int>& out) const {
  out.clear();
  const std::size_t count = NodeCount();
  if (count == 0) return;
  const auto range = static_cast<std::uint64_t>(highest_ - lowest_) + 1;
  // When positions are dense enough, each place is dropped into the slot of its position and the
  // gaps are erased, which needs no sorting. Ten nodes allow a range of up to 104 positions;
  // beyond that they are sorted.
  if (range <= 4 * static_cast<std::uint64_t>(count) + 64) {
    out.assign(static_cast<std::size_t>(range), kNone);
    for (std::size_t p = 0; p < entries_.size(); ++p) {
      if (entries_[p].node) {
        out[static_cast<std::size_t>(entries_[p].position - lowest_)] = static_cast<int>(p);
      }
    }
    std::erase(out, kNone);
    return;
  }
  std::vector<std::pair<std::int64_t, int>> byPosition;
  byPosition.reserve(count);
  for (std::size_t p = 0; p < entries_.size(); ++p) {
    if (entries_[p].node) byPosition.emplace_back(entries_[p].position, static_cast<int>(p));
  }
  std::sort(byPosition.begin(), byPosition.end());
  out.reserve(count);
  for (const auto& [position, place] : byPosition) out.push_back(place);
}

void NodeOrder::KeepPositionsClose(std::size_t more) {
  // Gaps are tolerated until the range passes twice the node count plus 64, so that renumbering
  // stays rare and positions still fit in 32 bits. Ten nodes and one to come allow 86; at 87 the
  // nodes are numbered from 0 again, their order unchanged.
  const auto range = static_cast<std::uint64_t>(highest_ - lowest_ + 1) + more;
  if (range <= 2 * static_cast<std::uint64_t>(NodeCount() + more) + 64) return;
  std::vector<int> sequence;
  Sequence(sequence);
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    entries_[static_cast<std::size_t>(sequence[i])].position = static_cast<std::int32_t>(i);
  }
  lowest_ = 0;
  highest_ = static_cast<std::int64_t>(sequence.size()) - 1;
}

void NodeOrder::Reserve(std::size_t nodes, std::size_t links) {
  entries_.reserve(entries_.size() + nodes);
  runs_.reserve(runs_.size() + nodes);
  cells_.reserve(cells_.size() + 2 * links);
}

void NodeOrder::Clear() {
  *this = NodeOrder();
}

void NodeOrder::NewSearch() {
  if (++search_ == 0) {  // the numbers went round: no mark may look current
    for (Entry& e : entries_) e.mark = 0;
    search_ = 1;
  }
}

// Walks depth-first from start along the out or in chains, keeping to positions low to high, as no
// path between the two ends leaves them. On false, found_ holds start and everything reached; on
// true, only what was visited before the target turned up.
bool NodeOrder::Collect(int start, bool forward, std::int64_t low, std::int64_t high, int target) {
  NewSearch();
  found_.clear();
  stack_.assign(1, start);
  entries_[start].mark = search_;
  const int targetRun = target == kNone ? kNone : entries_[target].run;
  const std::int32_t targetRank = target == kNone ? 0 : entries_[target].rank;
  while (!stack_.empty()) {
    const int v = stack_.back();
    stack_.pop_back();
    found_.push_back(v);
    for (int c = forward ? entries_[v].out : entries_[v].in; c != kNone; c = cells_[c].next) {
      const int w = cells_[c].place;
      if (w == target) return true;
      Entry& e = entries_[w];
      if (e.mark == search_ || e.position < low || e.position > high) continue;
      // On the target's run ahead of it: the run leads on to the target.
      if (e.run == targetRun && e.rank < targetRank) return true;
      e.mark = search_;
      stack_.push_back(w);
    }
  }
  return false;
}

int NodeOrder::NewRun() {
  if (!freeRuns_.empty()) {
    const int r = freeRuns_.back();
    freeRuns_.pop_back();
    return r;
  }
  runs_.emplace_back();
  return static_cast<int>(runs_.size()) - 1;
}

void NodeOrder::JoinRuns(int tail, int head) {
  const int a = entries_[tail].run, b = entries_[head].run;
  assert(a != b && runs_[a].tail == tail && runs_[b].head == head);
  // The nodes of the shorter run are renumbered into the longer one.
  int kept = a, gone = b;
  if (runs_[a].size >= runs_[b].size) {
    std::int32_t rank = entries_[tail].rank;
    for (int v = head; v != kNone; v = entries_[v].runNext) {
      entries_[v].run = a;
      entries_[v].rank = ++rank;
    }
    runs_[a].tail = runs_[b].tail;
  } else {
    kept = b;
    gone = a;
    // Ranks count down from the head's and may go below zero: before a head of rank 0, a run of
    // two gets -2 and -1. Only differences within one run matter.
    std::int32_t rank = entries_[head].rank;
    for (int v = tail; v != kNone; v = entries_[v].runPrev) {
      entries_[v].run = b;
      entries_[v].rank = --rank;
    }
    runs_[b].head = runs_[a].head;
  }
  entries_[tail].runNext = head;
  entries_[head].runPrev = tail;
  runs_[kept].size += runs_[gone].size;
  freeRuns_.push_back(gone);
}

void NodeOrder::SplitRunAfter(int tail) {
  const int head = entries_[tail].runNext;
  assert(head != kNone);
  const int r = entries_[tail].run;
  // Ranks need not start at 0: if the run's head has rank -2 and the split comes after rank 0, the
  // front has 0 + 2 + 1 = 3 nodes.
  const int front = entries_[tail].rank - entries_[runs_[r].head].rank + 1;
  const int back = runs_[r].size - front;
  entries_[tail].runNext = kNone;
  entries_[head].runPrev = kNone;
  // The shorter part becomes a run of its own; ranks stay consecutive in both.
  const int n = NewRun();
  if (front <= back) {
    for (int v = tail; v != kNone; v = entries_[v].runPrev) entries_[v].run = n;
    runs_[n] = {runs_[r].head, tail, front};
    runs_[r].head = head;
    runs_[r].size = back;
  } else {
    for (int v = head; v != kNone; v = entries_[v].runNext) entries_[v].run = n;
    runs_[n] = {head, runs_[r].tail, back};
    runs_[r].tail = tail;
    runs_[r].size = front;
  }
}

}  // namespace tarnel
