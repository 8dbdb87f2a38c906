/*
 * Works out the task times from the definition: Forward follows the paths from the start and keeps
 * the largest arrival for each node, then Times takes each node's late start from Late and
 * combines the two into floats. Forward must finish first, since the other steps read the finished
 * arrivals. A value that leaves the range sets one shared flag, which blanks the whole result.
 */
#include "PathOracle.h"

#include <algorithm>
#include <map>

#include "model/Numbers.h"

namespace tarnel::test {
namespace {

// round(a + b) with a single-precision sum, when it is a 16-bit value.
std::optional<int> Sum(std::optional<int> a, float b) {
  if (!a) return std::nullopt;
  const std::optional<int16_t> v = ToInt16(static_cast<float>(*a) + b);
  return v ? std::optional<int>(*v) : std::nullopt;
}

std::optional<int> Diff(std::optional<int> a, std::optional<int> b) {
  if (!a || !b || *a - *b < -32768 || *a - *b > 32767) return std::nullopt;
  return *a - *b;
}

// None stands for no value yet. Once a is set, b must be set too, so callers test it first.
std::optional<int> Least(std::optional<int> a, std::optional<int> b) {
  return a ? std::min(*a, *b) : b;
}

struct Paths {
  const Node* finish = nullptr;
  std::map<const Node*, int> early;  // the reached nodes
  bool outOfRange = false;

  bool Reached(const Node* n) const { return early.count(n) != 0; }

  // Goes on with this path's own arrival d, not the largest so far; the larger one gets its turn
  // when its own path is followed.
  void Forward(const Node* n, int d) {
    const auto [at, added] = early.try_emplace(n, d);
    if (!added) at->second = std::max(at->second, d);
    n->Links.ForEach([&](const LinkPtr& l) {
      const std::optional<int> c = Sum(d, l->Length);
      if (c && *c >= 0) Forward(l->Nd2.get(), *c);
    });
  }

  // What the link added to its From node's arrival: the rounded step of the labelling.
  int Step(const Node* from, const LinkPtr& l) const {
    // The step depends on the arrival as well as the length. With halves rounded to even, length
    // 1.5 adds 2 from arrival 2 (3.5 gives 4) but 1 from arrival 3 (4.5 gives 4).
    return *Sum(early.at(from), l->Length) - early.at(from);
  }

  // The first link's step; without links the length a link made from it would carry.
  std::optional<int> LengthOf(const Node* n) const {
    // Subtracting 0 only applies the range check.
    if (n->Links.Count() == 0) return Diff(LinkLengthOf(n->Length), 0);
    return Step(n, n->Links.Items().front());
  }

  // Every path from n on, the least late start it gives n.
  std::optional<int> Late(const Node* n) {
    if (n == finish) return early.at(finish);
    std::optional<int> least;
    bool linked = false;
    n->Links.ForEach([&](const LinkPtr& l) {
      if (!Reached(l->Nd2.get())) return;
      linked = true;
      const std::optional<int> v = Diff(Late(l->Nd2.get()), Step(n, l));
      if (!v) outOfRange = true;
      if (v) least = Least(least, v);
    });
    if (linked) return least;
    const std::optional<int> v = Diff(early.at(finish), LengthOf(n));
    if (!v) outOfRange = true;
    return v;
  }

  std::optional<TaskTimes> Times(const Node* n) {
    if (!Reached(n)) return std::nullopt;
    const int es = early.at(n);
    const std::optional<int> len = LengthOf(n);
    // Subtracting the negated length is an addition that keeps the range check of Diff.
    const std::optional<int> ef = len ? Diff(es, -*len) : std::nullopt;
    const std::optional<int> ls = Late(n);
    std::optional<int> ff;
    bool linked = false;
    n->Links.ForEach([&](const LinkPtr& l) {
      if (!Reached(l->Nd2.get())) return;
      linked = true;
      // The slack before this successor: arrivals 2 and 7 with a step of 3 leave 7 - 5 = 2. The
      // least over the links is the free float.
      const std::optional<int> v = Diff(early.at(l->Nd2.get()), es + Step(n, l));
      if (!v) outOfRange = true;
      if (v) ff = Least(ff, v);
    });
    if (!linked) ff = Diff(early.at(finish), ef);
    const std::optional<int> lf = ls && len ? Diff(*ls, -*len) : std::nullopt;
    const std::optional<int> tf = Diff(ls, es);
    if (!ef || !ls || !lf || !tf || !ff) {
      outOfRange = true;
      return std::nullopt;
    }
    auto i16 = [](int v) { return static_cast<int16_t>(v); };
    return TaskTimes{i16(es), i16(*ef), i16(*ls), i16(*lf), i16(*tf), i16(*ff)};
  }
};

}  // namespace

std::vector<std::optional<TaskTimes>> PathTimes(const Web& web) {
  Paths paths;
  paths.finish = web.FinishNode().get();
  paths.Forward(web.StartNode().get(), 0);
  std::vector<std::optional<TaskTimes>> times;
  web.NodeTable.ForEach([&](const NodePtr& n) { times.push_back(paths.Times(n.get())); });
  // The size stays, so entries still match NodeTable by position.
  if (paths.outOfRange) times.assign(times.size(), std::nullopt);
  return times;
}

}  // namespace tarnel::test
