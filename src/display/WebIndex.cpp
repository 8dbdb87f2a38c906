#include "display/WebIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "display/Views.h"
#include "model/Grid.h"

namespace tarnel {

namespace {

// Cells are never smaller than four grid steps, and there are at most a few for every node and
// link (and a few hundred for a small web), however far apart the nodes stand.
constexpr double kSmallestCell = 2000;
constexpr double kFewestCells = 256;
constexpr double kCellsPerItem = 2;
// A link goes into the finest grid where its line runs over at most this many cells' widths,
// across and down together: it is then filed in at most five cells.
constexpr double kLinkSpan = 2;

bool Finite(const Node& Nd) {
  return std::isfinite(Nd.X) && std::isfinite(Nd.Y);
}

// Whether the line from (x1, y1) to (x2, y2) meets r (Liang-Barsky).
bool LineMeets(double x1, double y1, double x2, double y2, const Rect& r) {
  if (r.Empty()) return false;
  double t0 = 0, t1 = 1;
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  const auto clip = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  return clip(-dx, x1 - r.Left) && clip(dx, r.Right - x1) && clip(-dy, y1 - r.Top) &&
         clip(dy, r.Bottom - y1);
}

}  // namespace

NodeReach ReachOf(Surface& s, const Node& Nd) {
  const TextSize key = s.MeasureText(Nd.Key);
  return {std::max(kNodeRadius, key.Width / 2), std::max(kNodeRadius, key.Height / 2)};
}

Rect DrawnArea(const Node& Nd, const NodeReach& r) {
  const double x = Nd.X;
  const double y = Nd.Y;
  return {x - r.HalfWidth, y - r.HalfHeight, x + r.HalfWidth, y + r.HalfHeight};
}

void WebIndex::Clear() {
  nodes_.clear();
  links_.clear();
  ends_.clear();
  columns_ = rows_ = 0;
  levels_.clear();
  nodeStarts_.clear();
  cellNodes_.clear();
  linkStarts_.clear();
  cellLinks_.clear();
  reachX_ = reachY_ = 0;
  wide_.clear();
  movedNodes_.clear();
  movedLinks_.clear();
  nodeMoved_.clear();
  linkMoved_.clear();
  reach_ = tasksReach_ = Rect{};
  dummies_.clear();
  seen_.clear();
  query_ = 0;
}

void WebIndex::Build(const Web& web, Surface& s) {
  Clear();
  nodes_.reserve(web.NodeTable.Count());
  std::vector<Point> at;  // the nodes' centres, read once
  at.reserve(web.NodeTable.Count());
  Rect centres;
  const Node* start = web.StartNode().get();
  const Node* finish = web.FinishNode().get();
  web.NodeTable.ForEach([&](const NodePtr& N) {
    const bool dummy = N.get() == start || N.get() == finish;
    if (dummy) dummies_.push_back(static_cast<int32_t>(nodes_.size()));
    nodes_.push_back({N, ReachOf(s, *N)});
    at.push_back({N->X, N->Y});
    if (!Finite(*N)) return;
    const NodeReach& r = nodes_.back().Reach;
    reach_ = reach_.United(DrawnArea(*N, r));
    if (!dummy) tasksReach_ = tasksReach_.United(DrawnArea(*N, r));
    centres = centres.United({N->X, N->Y, N->X, N->Y});
  });
  links_.reserve(web.LinkTable.Count());
  // The ends of the links, read once in a pass of their own: the walks along the lines below
  // and the queries' tests then touch no link or node.
  ends_.reserve(web.LinkTable.Count());
  web.LinkTable.ForEach([&](const LinkPtr& L) {
    links_.push_back(L);
    ends_.push_back({L->Nd1->X, L->Nd1->Y, L->Nd2->X, L->Nd2->Y});
  });
  nodeMoved_.assign(nodes_.size(), 0);
  linkMoved_.assign(links_.size(), 0);
  seen_.assign(links_.size(), 0);
  if (centres.Empty()) return;

  // The grid over the centres.
  const double w = centres.Width();
  const double h = centres.Height();
  const double most =
      std::max(kFewestCells, kCellsPerItem * static_cast<double>(nodes_.size() + links_.size()));
  cell_ = std::max({kSmallestCell, std::sqrt(w * h / most), w / most, h / most});
  left_ = centres.Left;
  top_ = centres.Top;
  columns_ = static_cast<int32_t>(std::floor(w / cell_)) + 1;
  rows_ = static_cast<int32_t>(std::floor(h / cell_)) + 1;
  const auto cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);

  // Nodes, into the cell of their centre, by counting.
  std::vector<int32_t> cellOf(nodes_.size(), -1);
  nodeStarts_.assign(cells + 1, 0);
  for (std::size_t k = 0; k < nodes_.size(); ++k) {
    const Entry& e = nodes_[k];
    if (!std::isfinite(at[k].X) || !std::isfinite(at[k].Y)) continue;
    if (e.Reach.HalfWidth > cell_ || e.Reach.HalfHeight > cell_) {
      wide_.push_back(static_cast<int32_t>(k));
      continue;
    }
    reachX_ = std::max<double>(reachX_, e.Reach.HalfWidth);
    reachY_ = std::max<double>(reachY_, e.Reach.HalfHeight);
    cellOf[k] = Row(at[k].Y) * columns_ + Column(at[k].X);
    ++nodeStarts_[static_cast<std::size_t>(cellOf[k]) + 1];
  }
  for (std::size_t c = 0; c < cells; ++c) nodeStarts_[c + 1] += nodeStarts_[c];
  cellNodes_.resize(static_cast<std::size_t>(nodeStarts_[cells]));
  {
    std::vector<int32_t> next(nodeStarts_.begin(), nodeStarts_.end() - 1);
    for (std::size_t k = 0; k < nodes_.size(); ++k) {
      if (cellOf[k] >= 0) cellNodes_[static_cast<std::size_t>(next[cellOf[k]]++)] = static_cast<int32_t>(k);
    }
  }

  // The links' grids: the nodes' grid, then cells twice as wide each, up to one over all.
  for (double size = cell_, first = 0;; size *= 2) {
    const Level level{size, static_cast<int32_t>(std::floor(w / size)) + 1,
                      static_cast<int32_t>(std::floor(h / size)) + 1,
                      static_cast<std::size_t>(first)};
    levels_.push_back(level);
    first += static_cast<double>(level.Columns) * level.Rows;
    if (level.Columns == 1 && level.Rows == 1) break;
  }
  const Level& top = levels_.back();
  const std::size_t allCells = top.First + 1;

  // Links, into every cell their line crosses in their level: one walk along every line, then
  // filed by cell.
  std::vector<std::pair<int32_t, int32_t>> crossed;  // (cell, link)
  crossed.reserve(links_.size() * 3);
  for (std::size_t k = 0; k < links_.size(); ++k) {
    const Ends& e = ends_[k];
    if (!std::isfinite(e.X1) || !std::isfinite(e.Y1) || !std::isfinite(e.X2) ||
        !std::isfinite(e.Y2)) {
      continue;
    }
    const Level& level = levels_[LevelOf(e.X1, e.Y1, e.X2, e.Y2)];
    CellsAlong(level, e.X1, e.Y1, e.X2, e.Y2, [&](int64_t c) {
      crossed.emplace_back(static_cast<int32_t>(level.First + c), static_cast<int32_t>(k));
    });
  }
  linkStarts_.assign(allCells + 1, 0);
  for (const auto& [c, k] : crossed) ++linkStarts_[static_cast<std::size_t>(c) + 1];
  for (std::size_t c = 0; c < allCells; ++c) linkStarts_[c + 1] += linkStarts_[c];
  cellLinks_.resize(crossed.size());
  std::vector<int32_t> next(linkStarts_.begin(), linkStarts_.end() - 1);
  for (const auto& [c, k] : crossed) cellLinks_[static_cast<std::size_t>(next[c]++)] = k;
}

std::size_t WebIndex::LevelOf(double x1, double y1, double x2, double y2) const {
  const double span = std::fabs(x2 - x1) + std::fabs(y2 - y1);
  std::size_t l = 0;
  while (l + 1 < levels_.size() && span > kLinkSpan * levels_[l].Cell) ++l;
  return l;
}

namespace {
// The cell of count cells of size from origin on that holds at (the first or last outside).
int32_t CellOf(double at, double origin, double size, int32_t count) {
  const double c = std::floor((at - origin) / size);
  return static_cast<int32_t>(std::clamp(c, 0.0, static_cast<double>(count - 1)));
}
}  // namespace

int32_t WebIndex::Column(double x) const {
  return CellOf(x, left_, cell_, columns_);
}

int32_t WebIndex::Row(double y) const {
  return CellOf(y, top_, cell_, rows_);
}

int32_t WebIndex::Column(const Level& level, double x) const {
  return CellOf(x, left_, level.Cell, level.Columns);
}

int32_t WebIndex::Row(const Level& level, double y) const {
  return CellOf(y, top_, level.Cell, level.Rows);
}

template <typename Visit>
void WebIndex::CellsAlong(const Level& level, double x1, double y1, double x2, double y2,
                          Visit visit) const {
  const double cell = level.Cell;
  const int32_t columns = level.Columns;
  int32_t col = Column(level, x1);
  int32_t row = Row(level, y1);
  const int32_t lastCol = Column(level, x2);
  const int32_t lastRow = Row(level, y2);
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  const int32_t stepX = dx > 0 ? 1 : -1;
  const int32_t stepY = dy > 0 ? 1 : -1;
  constexpr double inf = std::numeric_limits<double>::infinity();
  // The part of the line at which it crosses the next column's and row's edge, and the part
  // from one edge to the next.
  const double edgeX = left_ + (col + (stepX > 0 ? 1 : 0)) * cell;
  const double edgeY = top_ + (row + (stepY > 0 ? 1 : 0)) * cell;
  double tX = dx != 0 ? (edgeX - x1) / dx : inf;
  double tY = dy != 0 ? (edgeY - y1) / dy : inf;
  const double stepTX = dx != 0 ? cell / std::fabs(dx) : inf;
  const double stepTY = dy != 0 ? cell / std::fabs(dy) : inf;
  // Never more cells than a line across the whole grid crosses.
  for (int64_t left = int64_t{columns} + level.Rows; left > 0; --left) {
    visit(int64_t{row} * columns + col);
    if (col == lastCol && row == lastRow) return;
    if (tX < tY) {
      if (col == lastCol) break;
      col += stepX;
      tX += stepTX;
    } else {
      if (row == lastRow) break;
      row += stepY;
      tY += stepTY;
    }
  }
  // Rounding left the walk short of the end: the rest of its way, a column or row at a time.
  while (col != lastCol) visit(int64_t{row} * columns + (col += stepX));
  while (row != lastRow) visit(int64_t{row += stepY} * columns + col);
}

void WebIndex::Moved(const NodePtr& Nd) {
  for (std::size_t k = 0; k < nodes_.size(); ++k) {
    if (nodes_[k].Nd != Nd) continue;
    if (nodeMoved_[k]) return;  // every step of a drag after the first: its links are known
    nodeMoved_[k] = 1;
    movedNodes_.push_back(static_cast<int32_t>(k));
  }
  for (std::size_t k = 0; k < links_.size(); ++k) {
    if ((links_[k]->Nd1 != Nd && links_[k]->Nd2 != Nd) || linkMoved_[k]) continue;
    linkMoved_[k] = 1;
    movedLinks_.push_back(static_cast<int32_t>(k));
  }
}

Rect WebIndex::Reach() const {
  Rect r = reach_;
  for (const int32_t k : movedNodes_) {
    const Entry& e = nodes_[static_cast<std::size_t>(k)];
    if (!Finite(*e.Nd)) continue;
    r = r.United(DrawnArea(*e.Nd, e.Reach));
  }
  return r;
}

void WebIndex::NodeCandidates(const Rect& r, double growX, double growY,
                              std::vector<int32_t>& out) const {
  out.clear();
  if (r.Empty()) return;
  if (columns_ > 0) {
    const Rect grown{r.Left - growX, r.Top - growY, r.Right + growX, r.Bottom + growY};
    const bool inside = grown.Right >= left_ && grown.Left <= left_ + columns_ * cell_ &&
                        grown.Bottom >= top_ && grown.Top <= top_ + rows_ * cell_;
    if (inside) {
      const int32_t c0 = Column(grown.Left), c1 = Column(grown.Right);
      const int32_t r0 = Row(grown.Top), r1 = Row(grown.Bottom);
      for (int32_t row = r0; row <= r1; ++row) {
        for (int32_t col = c0; col <= c1; ++col) {
          const auto c = static_cast<std::size_t>(row) * columns_ + col;
          for (int32_t i = nodeStarts_[c]; i < nodeStarts_[c + 1]; ++i) {
            const int32_t k = cellNodes_[static_cast<std::size_t>(i)];
            if (!nodeMoved_[static_cast<std::size_t>(k)]) out.push_back(k);
          }
        }
      }
    }
  }
  out.insert(out.end(), wide_.begin(), wide_.end());
  out.insert(out.end(), movedNodes_.begin(), movedNodes_.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

void WebIndex::NodesIn(const Rect& r, std::vector<const Node*>& out) const {
  out.clear();
  const auto test = [&](const Entry& e) {
    const Node& N = *e.Nd;
    if (Finite(N) && DrawnArea(N, e.Reach).Meets(r)) out.push_back(&N);
  };
  if (Covers(r.Grown(std::max(reachX_, reachY_)))) {
    for (const Entry& e : nodes_) test(e);
    return;
  }
  std::vector<int32_t> candidates;
  NodeCandidates(r, reachX_, reachY_, candidates);
  for (const int32_t k : candidates) test(nodes_[static_cast<std::size_t>(k)]);
}

Rect WebIndex::TasksReach() const {
  Rect r = tasksReach_;
  for (const int32_t k : movedNodes_) {
    if (std::find(dummies_.begin(), dummies_.end(), k) != dummies_.end()) continue;
    const Entry& e = nodes_[static_cast<std::size_t>(k)];
    if (Finite(*e.Nd)) r = r.United(DrawnArea(*e.Nd, e.Reach));
  }
  return r;
}

bool WebIndex::Covers(const Rect& r) const {
  return !r.Empty() && r.Left <= left_ && r.Top <= top_ && r.Right >= left_ + columns_ * cell_ &&
         r.Bottom >= top_ + rows_ * cell_;
}

void WebIndex::NodesNear(double x, double y, double radius, std::vector<NodePtr>& out) const {
  out.clear();
  std::vector<int32_t> candidates;
  NodeCandidates(Rect{x - radius, y - radius, x + radius, y + radius}, 0, 0, candidates);
  for (const int32_t k : candidates) out.push_back(nodes_[static_cast<std::size_t>(k)].Nd);
}

void WebIndex::LinksIn(const Rect& r, double margin, std::vector<const Link*>& out) const {
  out.clear();
  if (r.Empty()) return;
  const Rect grown = r.Grown(margin);
  if (++query_ == 0) {  // the stamps wrapped: start them afresh
    std::fill(seen_.begin(), seen_.end(), 0);
    query_ = 1;
  }
  if (Covers(grown)) {
    // Every cell: every link, in order, without the cells' repeats.
    for (std::size_t k = 0; k < links_.size(); ++k) {
      if (Meets(k, grown)) out.push_back(links_[k].get());
    }
    return;
  }
  // The links that meet the rectangle, each once, tested as the cells give them.
  std::vector<int32_t> found;
  // The cells under the rectangle in every level.
  for (const Level& level : levels_) {
    if (grown.Right < left_ || grown.Left > left_ + level.Columns * level.Cell ||
        grown.Bottom < top_ || grown.Top > top_ + level.Rows * level.Cell) {
      continue;
    }
    const int32_t c0 = Column(level, grown.Left), c1 = Column(level, grown.Right);
    const int32_t r0 = Row(level, grown.Top), r1 = Row(level, grown.Bottom);
    for (int32_t row = r0; row <= r1; ++row) {
      for (int32_t col = c0; col <= c1; ++col) {
        const std::size_t c = level.First + static_cast<std::size_t>(row) * level.Columns + col;
        for (int32_t i = linkStarts_[c]; i < linkStarts_[c + 1]; ++i) {
          const int32_t k = cellLinks_[static_cast<std::size_t>(i)];
          const auto u = static_cast<std::size_t>(k);
          if (seen_[u] == query_ || linkMoved_[u]) continue;
          seen_[u] = query_;
          if (Meets(u, grown)) found.push_back(k);
        }
      }
    }
  }
  for (const int32_t k : movedLinks_) {
    if (Meets(static_cast<std::size_t>(k), grown)) found.push_back(k);
  }
  std::sort(found.begin(), found.end());
  for (const int32_t k : found) out.push_back(links_[static_cast<std::size_t>(k)].get());
}

bool WebIndex::Meets(std::size_t k, const Rect& r) const {
  if (linkMoved_[k]) {
    const Link& L = *links_[k];
    return LineMeets(L.Nd1->X, L.Nd1->Y, L.Nd2->X, L.Nd2->Y, r);
  }
  const Ends& e = ends_[k];
  return LineMeets(e.X1, e.Y1, e.X2, e.Y2, r);
}

namespace {
constexpr float kHitRadiusSquared = kNodeRadius * kNodeRadius;
}  // namespace

NodePtr PressedNode(const WebIndex& index, float X, float Y) {
  std::vector<NodePtr> near;
  index.NodesNear(X, Y, kNodeRadius, near);
  for (const NodePtr& n : near) {
    if (IsReservedKey(n->Key)) continue;
    const float dx = n->X - X;
    const float dy = n->Y - Y;
    const auto squared =
        static_cast<float>(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    if (squared <= kHitRadiusSquared) return n;
  }
  return nullptr;
}

NodePtr NodeOnTop(const WebIndex& index, float X, float Y) {
  std::vector<NodePtr> near;
  index.NodesNear(X, Y, kNodeRadius, near);
  for (auto it = near.rbegin(); it != near.rend(); ++it) {
    const double dx = (*it)->X - X;
    const double dy = (*it)->Y - Y;
    if (dx * dx + dy * dy <= kHitRadiusSquared) return *it;
  }
  return nullptr;
}

}  // namespace tarnel
