#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/Node.h"

namespace tarnel {

// What the loop test of AddLink knows of the web, kept up to date by the Editor as nodes and
// links come and go:
// - an order of the nodes in which every link goes forward (a topological order, repaired
//   when a link against it arrives, as Pearce and Kelly repair theirs): a node reaches only
//   nodes after it, so a link that goes forward closes no loop, and the search for one that
//   goes backward stays among the nodes between its ends;
// - runs: paths along links, each node on exactly one, made by joining two runs when a link
//   goes from the end of one to the start of another. A node reaches every later node of its
//   run, so the search ends as soon as it meets the run of the node it looks for, which on a
//   long path is at its first step.
// Each change either happens whole or, when memory runs out, throws std::bad_alloc and leaves
// the order as it was. Nodes are known by identity (each holds its place here in OrderPlace). A
// node that the order has not met (made outside the Editor) has no links here and is added at the
// end when it gets one.
class NodeOrder {
 public:
  // Adds a node without links at the end of the order, or at its start (for "St", whose
  // links then go forward).
  void AddNode(Node* n, bool first = false);

  // Removes the node and all its links.
  void RemoveNode(Node* n);

  // Adds the link, which must close no loop (Reaches(to, from) is false).
  void AddLink(Node* from, Node* to);

  // Removes the link; one that is not here does nothing.
  void RemoveLink(const Node* from, const Node* to);

  // True when `to` can be reached from `from` along links (from itself included).
  bool Reaches(const Node* from, const Node* to);

  // While there are no links: puts these nodes, in this order, ahead of every other node (in
  // an order that the links to come mostly follow, their repairs cost little). Once there are
  // links it does nothing.
  void Arrange(const std::vector<Node*>& nodes);

  // The places (PlaceOf) of the nodes it knows, first to last: every link goes forward in this
  // sequence. One pass over the range of positions in use while that stays within a few times
  // the number of nodes (a sort otherwise); out serves as that pass's scratch.
  void Sequence(std::vector<int>& out) const;

  // Where it keeps the node: a number below PlaceCount(), or -1 when it has not met the node.
  int PlaceOf(const Node* n) const {
    const int p = n->OrderPlace;
    // A place of another order, or one given up since, is no place here.
    return p >= 0 && static_cast<std::size_t>(p) < entries_.size() && entries_[p].node == n ? p
                                                                                            : kNone;
  }
  std::size_t PlaceCount() const { return entries_.size(); }
  // The node kept at a place of Sequence's.
  const Node* NodeAt(int place) const { return entries_[static_cast<std::size_t>(place)].node; }

  // The number of nodes it knows.
  std::size_t NodeCount() const { return entries_.size() - freePlaces_.size(); }

  // Makes room for so many nodes and links to come, so that an order whose size is known grows
  // once.
  void Reserve(std::size_t nodes, std::size_t links);

  // Forgets every node and link.
  void Clear();

 private:
  static constexpr int kNone = -1;

  // The place of a node in entries_, or kNone; Add gives a new node one.
  int Find(const Node* n) const;
  int Add(Node* n, bool first);
  int FindOrAdd(Node* n);

  // Collects into found_ the nodes that reach (backward) or are reached from (forward) start,
  // within positions [low, high]. For a forward search, stops and returns true on reaching
  // target or a node of its run before it; target kNone searches all.
  bool Collect(int start, bool forward, std::int64_t low, std::int64_t high, int target);
  void NewSearch();
  // Whether start, placed before target, reaches it: a search among the nodes between them.
  bool SearchFinds(int start, int target);

  // Runs: joins the run that ends at `tail` to the one that starts at `head`; splits a run
  // between `tail` and the next node.
  void JoinRuns(int tail, int head);
  void SplitRunAfter(int tail);
  int NewRun();

  // Before `more` new positions are taken: positions that have spread over more than a few
  // times the nodes (they only grow apart as nodes come, go and are arranged) are numbered
  // again from 0 in their order, which keeps them within 32 bits and Sequence one pass. May
  // run out of memory before it changes anything.
  void KeepPositionsClose(std::size_t more);

  // What the order keeps of a node, at its place.
  struct Entry {
    const Node* node = nullptr;  // nullptr: the place is free
    std::int32_t position = 0;   // the order: a link goes to a higher position
    std::int32_t rank = 0;       // on its run, consecutive along it
    int run = kNone;
    int runNext = kNone;  // the neighbours on its run
    int runPrev = kNone;
    std::uint32_t mark = 0;  // a search's number, when that search has met the node
    int out = kNone;         // the first cell of the links from the node
    int in = kNone;          // and of the links into it
  };
  // The links, in one array of cells, two for each link side by side: cell 2k in the chain of
  // links from its From node (holding the To node's place), cell 2k + 1 in the chain of links
  // into its To node (holding the From node's place). The chains run both ways, so a link found
  // from either end leaves both chains at once. Pairs given up wait for the next links.
  struct Cell {
    int place = kNone;
    int next = kNone;
    int prev = kNone;
  };
  // Puts the link in; room for it was made (RoomForLink).
  void PutLink(int from, int to);
  void RoomForLink() {
    if (freePairs_.empty()) RoomFor(cells_, 2);
  }
  // The out cell of the link from `from` to `to`, or kNone; twice the shorter chain at most.
  int FindLink(int from, int to) const;
  // Takes the link of the out cell c out of both chains.
  void TakeLink(int c);
  void Unchain(int c, int& chain);
  int& OutChain(int place) { return entries_[place].out; }
  // Makes room in v for `more` elements, growing it as push_back would, so that the push_backs
  // that follow cannot fail: the changes of the order allocate all they need before they change
  // anything, and running out of memory leaves the order as it was.
  template <typename T>
  static void RoomFor(std::vector<T>& v, std::size_t more = 1) {
    if (v.capacity() - v.size() < more) v.reserve(2 * v.size() + more + 8);
  }
  struct Run {
    int head = kNone;
    int tail = kNone;
    int size = 0;
  };

  std::vector<Entry> entries_;
  std::vector<Cell> cells_;
  std::vector<int> freePairs_;  // out cells of pairs given up
  std::vector<int> freePlaces_;
  std::vector<Run> runs_;
  std::vector<int> freeRuns_;
  // The positions in use lie in [lowest_, highest_], a range kept within a few times the number
  // of nodes (KeepPositionsClose).
  std::int64_t lowest_ = 0;
  std::int64_t highest_ = -1;

  std::uint32_t search_ = 0;  // the number of the latest search
  std::vector<int> found_;
  std::vector<int> stack_;
  // The last search that found nothing, from the To node of a link to be tested to its From
  // node: what it found, in found_, serves the repair when that link is added next, unless
  // anything changed meanwhile (testedStart_ kNone).
  int testedStart_ = kNone;
  int testedTarget_ = kNone;
  std::size_t links_ = 0;
};

}  // namespace tarnel
