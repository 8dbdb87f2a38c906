#include "model/Layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarnel {

namespace {

// Sweeps over the columns, alternately left to right and back.
constexpr int kSweeps = 24;
// The most column strips that counting the crossings of one order may look at, summed over
// the links (a link covers as many strips as the columns it spans). Beyond it only links
// between neighbouring columns are counted, which is enough to compare two orders.
constexpr std::size_t kMostStripSegments = std::size_t{4} << 20;

// The tasks and task links of a web, numbered: tasks in NodeTable order, each link's ends as
// those numbers, the links of each task in both directions.
struct Graph {
  std::vector<NodePtr> Tasks;
  std::vector<std::pair<int, int>> Links;  // from, to
  std::vector<int> OutStart, Out;          // successors of task i: Out[OutStart[i] ...]
  std::vector<int> InStart, In;            // predecessors

  explicit Graph(const Web& web) {
    std::unordered_map<const Node*, int> number;
    web.NodeTable.ForEach([&](const NodePtr& n) {
      if (IsReservedKey(n->Key)) return;
      number.emplace(n.get(), static_cast<int>(Tasks.size()));
      Tasks.push_back(n);
    });
    web.LinkTable.ForEach([&](const LinkPtr& l) {
      const auto from = number.find(l->Nd1.get());
      const auto to = number.find(l->Nd2.get());
      if (from != number.end() && to != number.end()) Links.emplace_back(from->second, to->second);
    });
    Group(OutStart, Out, false);
    Group(InStart, In, true);
  }

  std::size_t Count() const { return Tasks.size(); }

 private:
  void Group(std::vector<int>& start, std::vector<int>& to, bool reverse) {
    start.assign(Tasks.size() + 1, 0);
    for (const auto& [a, b] : Links) ++start[(reverse ? b : a) + 1];
    for (std::size_t i = 0; i < Tasks.size(); ++i) start[i + 1] += start[i];
    to.resize(Links.size());
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (const auto& [a, b] : Links) to[fill[reverse ? b : a]++] = reverse ? a : b;
  }
};

// The rank of every task: the links on the longest path that ends at it. A task on a loop,
// which the Editor never makes, gets a rank after its other predecessors'.
std::vector<int> Ranks(const Graph& g) {
  const std::size_t n = g.Count();
  std::vector<int> rank(n, 0), into(n, 0), ready;
  for (const auto& link : g.Links) ++into[link.second];
  for (std::size_t i = 0; i < n; ++i) {
    if (into[i] == 0) ready.push_back(static_cast<int>(i));
  }
  std::size_t taken = 0;
  std::vector<char> done(n, 0);
  for (std::size_t next = 0;; ++next) {
    while (!ready.empty()) {
      const int v = ready.back();
      ready.pop_back();
      done[v] = 1;
      ++taken;
      for (int k = g.OutStart[v]; k < g.OutStart[v + 1]; ++k) {
        const int w = g.Out[k];
        rank[w] = std::max(rank[w], rank[v] + 1);
        if (--into[w] == 0) ready.push_back(w);
      }
    }
    if (taken == n) break;
    // A loop: take the first task not yet placed as though its loop were broken there.
    while (done[next]) ++next;
    into[next] = 0;
    ready.push_back(static_cast<int>(next));
    --next;
  }
  return rank;
}

class Arranger {
 public:
  explicit Arranger(const Graph& g) : g_(g), rank_(Ranks(g)) {
    int most = 0;
    for (const int r : rank_) most = std::max(most, r);
    columns_.assign(g.Count() == 0 ? 0 : static_cast<std::size_t>(most) + 1, {});
    InitialOrder();
    y_.assign(g.Count(), 0);
    for (std::size_t c = 0; c < columns_.size(); ++c) Place(c);
    for (const auto& [a, b] : g_.Links) span_ += static_cast<std::size_t>(rank_[b] - rank_[a]);
  }

  std::vector<Placement> Run() {
    std::vector<std::vector<int>> best = columns_;
    std::size_t fewest = Crossings();
    for (int sweep = 0; sweep < kSweeps && fewest > 0; ++sweep) {
      const bool forward = sweep % 2 == 0;
      const std::size_t count = columns_.size();
      for (std::size_t i = 1; i < count; ++i) Reorder(forward ? i : count - 1 - i, forward);
      const std::size_t now = Crossings();
      if (now < fewest) {
        fewest = now;
        best = columns_;
      }
    }
    columns_ = std::move(best);
    for (std::size_t c = 0; c < columns_.size(); ++c) Place(c);
    return Placements();
  }

 private:
  // The first order of each column: the order in which a depth-first walk along the links,
  // from the tasks in NodeTable order, first meets its tasks, so that a chain stays together.
  void InitialOrder() {
    const std::size_t n = g_.Count();
    std::vector<char> seen(n, 0);
    std::vector<std::pair<int, int>> path;  // task, next link to follow
    for (std::size_t root = 0; root < n; ++root) {
      if (seen[root]) continue;
      seen[root] = 1;
      columns_[rank_[root]].push_back(static_cast<int>(root));
      path.emplace_back(static_cast<int>(root), g_.OutStart[root]);
      while (!path.empty()) {
        auto& [v, k] = path.back();
        if (k == g_.OutStart[v + 1]) {
          path.pop_back();
          continue;
        }
        const int w = g_.Out[k++];
        if (seen[w]) continue;
        seen[w] = 1;
        columns_[rank_[w]].push_back(w);
        path.emplace_back(w, g_.OutStart[w]);
      }
    }
  }

  // The heights of a column's tasks from their order: rows one apart, centred on the tallest
  // column's middle.
  void Place(std::size_t c) {
    const std::vector<int>& column = columns_[c];
    const double offset = (static_cast<double>(Tallest()) - static_cast<double>(column.size())) / 2;
    for (std::size_t i = 0; i < column.size(); ++i) {
      y_[column[i]] = std::floor(offset) + static_cast<double>(i);
    }
  }

  std::size_t Tallest() const {
    if (tallest_ == 0) {
      for (const auto& column : columns_) tallest_ = std::max(tallest_, column.size());
    }
    return tallest_;
  }

  // Orders column c by the mean height of each task's neighbours on the side the sweep comes
  // from (predecessors when it goes forward); a task without any keeps its height. Ties keep
  // the order they had.
  void Reorder(std::size_t c, bool forward) {
    std::vector<int>& column = columns_[c];
    const std::vector<int>& start = forward ? g_.InStart : g_.OutStart;
    const std::vector<int>& other = forward ? g_.In : g_.Out;
    keyed_.clear();
    for (const int v : column) {
      double sum = 0;
      const int from = start[v], to = start[v + 1];
      for (int k = from; k < to; ++k) sum += y_[other[k]];
      keyed_.emplace_back(to > from ? sum / (to - from) : y_[v], v);
    }
    std::stable_sort(keyed_.begin(), keyed_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < column.size(); ++i) column[i] = keyed_[i].second;
    Place(c);
  }

  // The crossings of the links drawn straight between the tasks at their heights, counted in
  // each strip between neighbouring columns: two links that cover a strip cross in it when
  // their order at its left side is the reverse of their order at its right side. A web whose
  // links span too many columns in all has only those between neighbouring columns counted.
  std::size_t Crossings() {
    const bool all = span_ <= kMostStripSegments;
    std::vector<std::vector<std::pair<double, double>>> strips(columns_.size());
    for (const auto& [a, b] : g_.Links) {
      const int ra = rank_[a], rb = rank_[b];
      if (rb - ra != 1 && !all) continue;
      const double ya = y_[a], step = (y_[b] - y_[a]) / (rb - ra);
      for (int r = ra; r < rb; ++r) {
        strips[r].emplace_back(ya + step * (r - ra), ya + step * (r + 1 - ra));
      }
    }
    std::size_t total = 0;
    for (auto& strip : strips) total += Inversions(strip);
    return total;
  }

  // The pairs of segments whose left ends and right ends lie in strictly opposite orders (two
  // that meet at a side touch there, they do not cross): taken by their left ends, each group
  // of equal left ends counts the right ends above its own among the earlier groups' before it
  // joins them.
  static std::size_t Inversions(std::vector<std::pair<double, double>>& segments) {
    if (segments.size() < 2) return 0;
    std::sort(segments.begin(), segments.end());
    std::vector<double> rights;
    rights.reserve(segments.size());
    for (const auto& s : segments) rights.push_back(s.second);
    std::sort(rights.begin(), rights.end());
    rights.erase(std::unique(rights.begin(), rights.end()), rights.end());
    const auto place = [&](double r) {
      return static_cast<std::size_t>(std::lower_bound(rights.begin(), rights.end(), r) -
                                      rights.begin());
    };
    std::vector<std::size_t> tree(rights.size() + 1, 0);  // Fenwick: the rights taken so far
    const auto below = [&](std::size_t i) {  // taken rights at places < i
      std::size_t sum = 0;
      for (; i > 0; i -= i & (~i + 1)) sum += tree[i];
      return sum;
    };
    std::size_t count = 0, taken = 0;
    for (std::size_t i = 0; i < segments.size();) {
      std::size_t end = i;
      while (end < segments.size() && segments[end].first == segments[i].first) ++end;
      for (std::size_t k = i; k < end; ++k) {
        count += taken - below(place(segments[k].second) + 1);
      }
      for (std::size_t k = i; k < end; ++k) {
        for (std::size_t j = place(segments[k].second) + 1; j < tree.size(); j += j & (~j + 1)) {
          ++tree[j];
        }
      }
      taken += end - i;
      i = end;
    }
    return count;
  }

  std::vector<Placement> Placements() const {
    std::vector<Placement> out(g_.Count());
    for (std::size_t i = 0; i < g_.Count(); ++i) {
      const float column = static_cast<float>(rank_[i] + 1);
      out[i] = {g_.Tasks[i],
                {kGridPitch + column * kLayoutColumnPitch,
                 kGridPitch + static_cast<float>(y_[i]) * kLayoutRowPitch}};
    }
    return out;
  }

  const Graph& g_;
  std::vector<int> rank_;
  std::vector<std::vector<int>> columns_;  // the tasks of each column, top to bottom
  std::vector<double> y_;                  // each task's row, as the sweeps see it
  std::vector<std::pair<double, int>> keyed_;
  std::size_t span_ = 0;  // the strips the links cover, summed
  mutable std::size_t tallest_ = 0;
};

}  // namespace

std::vector<Placement> ArrangeWeb(const Web& web) {
  const Graph g(web);
  return Arranger(g).Run();
}

}  // namespace tarnel
