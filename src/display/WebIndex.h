#pragma once

#include <cstdint>
#include <vector>

#include "display/Surface.h"
#include "display/ViewTransform.h"
#include "model/Link.h"
#include "model/Node.h"
#include "model/Web.h"

namespace tarnel {

// How far a node's picture reaches from its centre: its circle, and its key where that is wider
// or taller, centred on it.
struct NodeReach {
  float HalfWidth = 0;
  float HalfHeight = 0;
};
NodeReach ReachOf(Surface& s, const Node& Nd);
// The area that the node's picture covers, at its place now.
Rect DrawnArea(const Node& Nd, const NodeReach& r);

// Where the nodes and links of a web stand, for the views to draw and the mouse to hit only
// what lies at a place: a grid of cells over the nodes' centres, each holding the nodes whose
// centre lies in it, and over it coarser grids of cells twice as wide each, up to one cell over
// all: a link is filed in the cells that its line crosses in the finest grid where it crosses
// only a few, so that a long line costs no more than a short one. Built once per refresh from the web as
// it stands; a node that moves afterwards (a drag) is told with Moved, and is found at its new
// place from then on, with its links. Every answer keeps the order of the web's tables.
//
// Nodes and links that are not at a finite place are left out; so are nodes of keys far wider
// than a cell, which every answer tests on their own.
class WebIndex {
 public:
  // Indexes the web's nodes and links as they stand, measuring the keys on s.
  void Build(const Web& web, Surface& s);
  // Forgets everything: an index of an empty web.
  void Clear();
  // Nd, a node of the web, has moved: from now on it and its links are found where they are.
  void Moved(const NodePtr& Nd);

  // Where the pictures of the nodes reach: every circle and key (empty without nodes). A moved
  // node counts where it stands now.
  Rect Reach() const;
  // The same of the tasks alone: "St" and "Fn" (the entries under those keys when built) left
  // out, for they stand where the tasks' reach puts them.
  Rect TasksReach() const;
  // The nodes whose circle or key reaches into r, in NodeTable order.
  void NodesIn(const Rect& r, std::vector<const Node*>& out) const;
  // The links whose line comes within margin of r, in LinkTable order.
  void LinksIn(const Rect& r, double margin, std::vector<const Link*>& out) const;
  // The nodes within radius of (x, y), centre to point, in NodeTable order: the candidates of a
  // hit test, which the caller tests exactly.
  void NodesNear(double x, double y, double radius, std::vector<NodePtr>& out) const;

  std::size_t NodeCount() const { return nodes_.size(); }
  std::size_t LinkCount() const { return links_.size(); }

 private:
  struct Entry {
    NodePtr Nd;
    NodeReach Reach;
  };
  // The ends of a link's line.
  struct Ends {
    float X1, Y1, X2, Y2;
  };
  // One of the grids of the links: columns x rows cells of cell twips, the first with its
  // top-left at (left_, top_); its cells are linkStarts_'s from first on.
  struct Level {
    double Cell = 1;
    int32_t Columns = 0;
    int32_t Rows = 0;
    std::size_t First = 0;
  };
  // Whether the line of links_[k] comes within r: where it stood when built, or, moved, where
  // it stands now.
  bool Meets(std::size_t k, const Rect& r) const;
  // Whether r holds every cell of the grid.
  bool Covers(const Rect& r) const;
  // The column and row of the nodes' grid, and of a level, that hold a point (the nearest
  // where it lies outside).
  int32_t Column(double x) const;
  int32_t Row(double y) const;
  int32_t Column(const Level& level, double x) const;
  int32_t Row(const Level& level, double y) const;
  // The level of the grid that files a line from (x1, y1) to (x2, y2).
  std::size_t LevelOf(double x1, double y1, double x2, double y2) const;
  // The cells of the level that a line crosses, each once (as numbers within the level).
  template <typename Visit>
  void CellsAlong(const Level& level, double x1, double y1, double x2, double y2,
                  Visit visit) const;
  // The places in nodes_ of the nodes that may reach into r grown by (growX, growY): those of
  // the cells there, the wide ones and the moved ones; ascending, each once.
  void NodeCandidates(const Rect& r, double growX, double growY, std::vector<int32_t>& out) const;

  std::vector<Entry> nodes_;    // NodeTable order
  std::vector<LinkPtr> links_;  // LinkTable order
  std::vector<Ends> ends_;      // of links_, where they stood when built
  // The nodes' grid: columns_ x rows_ cells of cell_ twips, the first with its top-left at
  // (left_, top_).
  double left_ = 0;
  double top_ = 0;
  double cell_ = 1;
  int32_t columns_ = 0;
  int32_t rows_ = 0;
  // Cell c holds the nodes cellNodes_[nodeStarts_[c]] ... cellNodes_[nodeStarts_[c + 1] - 1]
  // (places in nodes_). The links' grids, finest first (the first is the nodes' grid), and
  // cell c of them all holds the links of cellLinks_ from linkStarts_ alike (places in links_).
  std::vector<Level> levels_;
  std::vector<int32_t> nodeStarts_;
  std::vector<int32_t> cellNodes_;
  std::vector<int32_t> linkStarts_;
  std::vector<int32_t> cellLinks_;
  double reachX_ = 0;  // the largest reach of a node in the cells
  double reachY_ = 0;
  std::vector<int32_t> wide_;        // nodes of keys too wide for the cells
  std::vector<int32_t> movedNodes_;  // moved since Build, with their links
  std::vector<int32_t> movedLinks_;
  std::vector<uint8_t> nodeMoved_;
  std::vector<uint8_t> linkMoved_;
  Rect reach_;                          // of the nodes as built
  Rect tasksReach_;                     // of the tasks as built
  std::vector<int32_t> dummies_;        // the places of "St" and "Fn"
  mutable std::vector<uint32_t> seen_;  // for each link, the query that found it last
  mutable uint32_t query_ = 0;
};

// The node that a press at (X, Y) hits: the first in NodeTable order, "St" and "Fn" aside
// (by key), whose centre lies within 160 twips of the point, the squared distance taken in
// single precision. Empty when there is none.
NodePtr PressedNode(const WebIndex& index, float X, float Y);
// The node whose circle is on top at (X, Y): the last drawn within 160 twips. Empty when none.
NodePtr NodeOnTop(const WebIndex& index, float X, float Y);

}  // namespace tarnel
