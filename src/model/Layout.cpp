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

// Sweeps over the columns, alternately left to right and back, each followed by at most
// kTransposePasses passes that swap neighbours.
constexpr int kSweeps = 24;
constexpr int kTransposePasses = 4;
// The most waypoints of links that span several columns, in all.
constexpr std::size_t kMostWaypoints = std::size_t{2} << 20;
// Neighbours whose edges would take more comparisons than this are not swapped.
constexpr std::size_t kMostPairWork = 4096;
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

// The layers of the layout: every task in the column of its rank, and a link that spans
// several columns drawn through a waypoint in each column between, which takes a row there as a
// task does (as layered layouts do), up to kMostWaypoints in all; a link beyond that joins its
// tasks directly. The waypoints only order the rows: a link is drawn straight.
class Arranger {
 public:
  explicit Arranger(const Graph& g) : g_(g), rank_(Ranks(g)) {
    const std::size_t n = g.Count();
    vertexRank_.assign(rank_.begin(), rank_.end());
    std::vector<std::pair<int, int>> edges;  // between vertices, from the lower column
    std::size_t waypoints = 0;
    for (const auto& [a, b] : g_.Links) {
      const int ra = rank_[a], rb = rank_[b];
      span_ += static_cast<std::size_t>(rb - ra);
      if (rb - ra == 1 || waypoints + static_cast<std::size_t>(rb - ra - 1) > kMostWaypoints) {
        edges.emplace_back(a, b);
        continue;
      }
      int from = a;
      for (int r = ra + 1; r < rb; ++r) {
        const int v = static_cast<int>(vertexRank_.size());
        vertexRank_.push_back(r);
        edges.emplace_back(from, v);
        from = v;
        ++waypoints;
      }
      edges.emplace_back(from, b);
    }
    Group(edges, false, upStart_, up_);
    Group(edges, true, downStart_, down_);
    int most = 0;
    for (const int r : vertexRank_) most = std::max(most, r);
    columns_.assign(n == 0 ? 0 : static_cast<std::size_t>(most) + 1, {});
    InitialOrder(n);
    for (const auto& column : columns_) tallest_ = std::max(tallest_, column.size());
    y_.assign(vertexRank_.size(), 0);
    for (std::size_t c = 0; c < columns_.size(); ++c) Place(c);
  }

  std::vector<Placement> Run() {
    std::vector<std::vector<int>> best = columns_;
    std::size_t fewest = Crossings();
    for (int sweep = 0; sweep < kSweeps && fewest > 0; ++sweep) {
      const bool forward = sweep % 2 == 0;
      const std::size_t count = columns_.size();
      for (std::size_t i = 1; i < count; ++i) Reorder(forward ? i : count - 1 - i, forward);
      for (int pass = 0; pass < kTransposePasses && Transpose(); ++pass) {
      }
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
  // The edges grouped by one end: for each vertex, the vertices at the other end of its edges
  // towards lower columns (up) or higher ones (down).
  void Group(const std::vector<std::pair<int, int>>& edges, bool down, std::vector<int>& start,
             std::vector<int>& to) const {
    const std::size_t count = vertexRank_.size();
    start.assign(count + 1, 0);
    for (const auto& [a, b] : edges) ++start[(down ? a : b) + 1];
    for (std::size_t i = 0; i < count; ++i) start[i + 1] += start[i];
    to.resize(edges.size());
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (const auto& [a, b] : edges) to[fill[down ? a : b]++] = down ? b : a;
  }

  // The first order of each column: the order in which a depth-first walk along the edges,
  // from the tasks in NodeTable order, first meets its vertices, so that a chain stays together.
  void InitialOrder(std::size_t tasks) {
    std::vector<char> seen(vertexRank_.size(), 0);
    std::vector<std::pair<int, int>> path;  // vertex, next edge to follow
    for (std::size_t root = 0; root < tasks; ++root) {
      if (seen[root]) continue;
      seen[root] = 1;
      columns_[vertexRank_[root]].push_back(static_cast<int>(root));
      path.emplace_back(static_cast<int>(root), downStart_[root]);
      while (!path.empty()) {
        auto& [v, k] = path.back();
        if (k == downStart_[v + 1]) {
          path.pop_back();
          continue;
        }
        const int w = down_[k++];
        if (seen[w]) continue;
        seen[w] = 1;
        columns_[vertexRank_[w]].push_back(w);
        path.emplace_back(w, downStart_[w]);
      }
    }
  }

  // The heights of a column's vertices from their order: rows one apart, centred on the
  // tallest column's middle.
  void Place(std::size_t c) {
    const std::vector<int>& column = columns_[c];
    const double offset =
        std::floor((static_cast<double>(tallest_) - static_cast<double>(column.size())) / 2);
    for (std::size_t i = 0; i < column.size(); ++i) y_[column[i]] = offset + static_cast<double>(i);
  }

  // Orders column c by the mean height of each vertex's neighbours on the side the sweep comes
  // from (up when it goes forward); one without any keeps its height. Ties keep their order.
  void Reorder(std::size_t c, bool forward) {
    std::vector<int>& column = columns_[c];
    const std::vector<int>& start = forward ? upStart_ : downStart_;
    const std::vector<int>& other = forward ? up_ : down_;
    keyed_.clear();
    for (std::size_t i = 0; i < column.size(); ++i) {
      const int v = column[i];
      double sum = 0;
      const int from = start[v], to = start[v + 1];
      for (int k = from; k < to; ++k) sum += y_[other[k]];
      keyed_.push_back({to > from ? sum / (to - from) : y_[v], i, v});
    }
    // Ties keep their order: by the mean, then by the place.
    std::sort(keyed_.begin(), keyed_.end(), [](const Keyed& a, const Keyed& b) {
      return a.Mean < b.Mean || (a.Mean == b.Mean && a.Place < b.Place);
    });
    for (std::size_t i = 0; i < column.size(); ++i) column[i] = keyed_[i].Vertex;
    Place(c);
  }

  // The crossings between the edges of u and those of w, on both sides, with u above w.
  std::size_t PairCrossings(int u, int w) const {
    std::size_t count = 0;
    for (const bool down : {false, true}) {
      const std::vector<int>& start = down ? downStart_ : upStart_;
      const std::vector<int>& other = down ? down_ : up_;
      for (int i = start[u]; i < start[u + 1]; ++i) {
        for (int j = start[w]; j < start[w + 1]; ++j) {
          if (y_[other[i]] > y_[other[j]]) ++count;
        }
      }
    }
    return count;
  }

  // Swaps neighbours in each column where that makes fewer crossings with the columns on either
  // side; true when it swapped any.
  bool Transpose() {
    bool swapped = false;
    for (std::vector<int>& column : columns_) {
      for (std::size_t i = 0; i + 1 < column.size(); ++i) {
        const int u = column[i], w = column[i + 1];
        const std::size_t du = static_cast<std::size_t>(Degree(u)),
                          dw = static_cast<std::size_t>(Degree(w));
        if (du * dw > kMostPairWork) continue;
        if (PairCrossings(w, u) < PairCrossings(u, w)) {
          std::swap(column[i], column[i + 1]);
          std::swap(y_[u], y_[w]);
          swapped = true;
        }
      }
    }
    return swapped;
  }

  int Degree(int v) const {
    return upStart_[v + 1] - upStart_[v] + downStart_[v + 1] - downStart_[v];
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
  std::vector<int> rank_;        // of each task
  std::vector<int> vertexRank_;  // of each vertex: the tasks, then the waypoints
  std::vector<int> upStart_, up_, downStart_, down_;
  std::vector<std::vector<int>> columns_;  // the vertices of each column, top to bottom
  std::vector<double> y_;                  // each vertex's row, as the sweeps see it
  struct Keyed {
    double Mean;
    std::size_t Place;
    int Vertex;
  };
  std::vector<Keyed> keyed_;
  std::size_t span_ = 0;  // the strips the links cover, summed
  std::size_t tallest_ = 0;
};

}  // namespace

std::vector<Placement> ArrangeWeb(const Web& web) {
  const Graph g(web);
  return Arranger(g).Run();
}

}  // namespace tarnel
