#include "analysis/Analysis.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace tarnel {

// The labelling is defined as a first-in first-out label-correcting search from "St": take the
// first node N of the queue, read d = N.Distance, and for every link L of N.Links in order
// compute the candidate round(d + L.Length) (single-precision sum, half to even); when it is
// >= the target's Distance (which starts at 0), the target takes it, takes L as InLink and is
// appended again, even if it is waiting already. Taken literally the queue grows with the
// number of equal-length paths (exponentially on lattices and ladders), so the same result is
// computed here in time linear in nodes + links:
//
// 1. Distance. Distances only rise, and a candidate never falls as its From node's Distance
//    rises, so the largest candidate over a link is the one from its From node's final
//    Distance, which the node's last queue entry reads. One pass in topological order gives
//    every final Distance: the largest candidate >= 0 over the reached predecessors. A node is
//    reached when some candidate into it is >= 0.
// 2. A link P -> T is tight when P is reached and its candidate from P's final Distance equals
//    T's final Distance. Only tight links relabel T once T has its final value, and every
//    tight link does so at the last queue entry of its From node. So T's InLink is the tight
//    link whose From node's last entry comes latest (the last such link in that node's Links).
// 3. Queue entries come in rounds (round 0: "St"; round k + 1: the entries appended while round
//    k is processed). T's last entry lies in round G(T), the largest number of links on a tight
//    path from "St" to T. Within round k + 1 the last entries stand in the order of the
//    relabels that made them: by the position of the popping last entry of round k, then by
//    link order. Walking the rounds in this order, every tight link into a node of the next
//    round overwrites that node's InLink and position; the last write is the queue's last.
// 4. Limits. The search stops at the first candidate outside -32768..32767. The largest
//    candidate over each link is the one from its From node's final Distance, so a candidate
//    above the range shows in step 1. The smallest is the one from the From node's first queue
//    entry, whose value depends on the processing order; only a link shorter than -32768.5 can
//    leave the range downwards from a Distance >= 0. Where the final Distance keeps such a link
//    in range, the search is replayed literally, on the side and with a bounded number of
//    entries, until each such From node has been taken from the queue once.
//
// The web is read through its two tables in order (NodeTable for the nodes, LinkTable for the
// links, whose order restricted to one From node is that node's Links order: every link enters
// and leaves both tables together), which keeps the memory walks sequential. Nothing is
// written before the limits have been checked; a web that is too long keeps the fields as
// ResetAnalysis leaves them.

namespace {

constexpr float kLowestCandidate = -32768.5f;  // rounds (half to even) to -32768
constexpr float kBeyondCandidate = 32767.5f;   // rounds to 32768

// The candidate of a link of length len from a node at distance d, when it lies in range.
// The sum is single precision; the rounding is half to even (in the default rounding mode,
// adding and taking away 1.5 * 2^23 leaves the nearest integer of any |s| < 2^22, ties to even).
inline bool Candidate(int32_t d, float len, int32_t& out) {
  const float s = static_cast<float>(d) + len;
  if (!(s >= kLowestCandidate && s < kBeyondCandidate)) return false;  // NaN included
  constexpr float kMagic = 12582912.0f;
  out = static_cast<int32_t>((s + kMagic) - kMagic);
  return true;
}

constexpr int32_t kNone = -1;

// Scratch space of one run, kept between runs so that a redraw allocates little.
struct Scratch {
  std::unordered_map<const Node*, int32_t> index;  // node -> its place in nodes
  std::vector<Node*> nodes;  // by index: NodeTable's nodes in order, then other link ends
  std::size_t tableNodes = 0;

  // Links in LinkTable order.
  std::vector<const LinkPtr*> linkRefs;  // the table's entries; unchanged during the run
  std::vector<const Link*> linkObjects;
  std::vector<const Node*> ends;  // Nd1, Nd2 of each link
  std::vector<float> lengths;
  std::vector<uint8_t> flags;  // InTree | Critical << 1 as the run found them
  std::vector<int32_t> from, to;

  // Arcs by From node (firstArc[i] .. firstArc[i + 1] - 1), each link's place kept.
  struct Arc {
    int32_t to;
    float len;
  };
  std::vector<int32_t> firstArc, arcLink;
  std::vector<Arc> arcs;

  // By node.
  struct State {
    int32_t dist;     // -1: not reached (every candidate so far < 0)
    int32_t gen;      // G: the most links on a tight path from "St"
    int32_t pending;  // links in from nodes not yet in the order
  };
  std::vector<State> state;
  std::vector<int32_t> order;   // topological
  std::vector<int32_t> inLink;  // link place, kNone
  std::vector<int32_t> rank, round, next;
  std::vector<int32_t> doubtful;  // nodes with a link that may leave the range downwards
  std::vector<uint8_t> marks;     // by link place: InTree | Critical << 1

  void ResetIndex(std::size_t count) {
    index.clear();
    index.reserve(count);
    nodes.clear();
  }

  // The index of the node; a node met for the first time takes the next free one.
  int32_t IndexOf(Node* p) {
    const auto [at, added] = index.try_emplace(p, static_cast<int32_t>(nodes.size()));
    if (added) nodes.push_back(p);
    return at->second;
  }
};

// Indexes the nodes and the links of the web and groups the links by From node.
void Read(Scratch& s, const Web& web) {
  s.ResetIndex(web.NodeTable.Count() + 2);
  s.ends.clear();
  web.NodeTable.ForEach([&](const NodePtr& n) { s.ends.push_back(n.get()); });
  for (const Node* n : s.ends) s.IndexOf(const_cast<Node*>(n));
  s.tableNodes = s.nodes.size();

  s.linkRefs.clear();
  s.linkObjects.clear();
  s.ends.clear();
  s.lengths.clear();
  s.flags.clear();
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    s.linkRefs.push_back(&l);
    s.linkObjects.push_back(l.get());
    s.ends.push_back(l->Nd1.get());
    s.ends.push_back(l->Nd2.get());
    s.lengths.push_back(l->Length);
    s.flags.push_back(static_cast<uint8_t>(l->InTree | l->Critical << 1));
  });
  const std::size_t m = s.linkRefs.size();
  s.from.resize(m);
  s.to.resize(m);
  for (std::size_t j = 0; j < m; ++j) {
    assert(s.ends[2 * j] && s.ends[2 * j + 1]);
    s.from[j] = s.IndexOf(const_cast<Node*>(s.ends[2 * j]));
    s.to[j] = s.IndexOf(const_cast<Node*>(s.ends[2 * j + 1]));
  }

  // A stable counting sort by From node; the links into each node are counted on the way.
  const std::size_t n = s.nodes.size();
  s.state.assign(n, Scratch::State{-1, 0, 0});
  s.firstArc.assign(n + 1, 0);
  for (std::size_t j = 0; j < m; ++j) {
    ++s.firstArc[s.from[j] + 1];
    ++s.state[s.to[j]].pending;
  }
  for (std::size_t i = 0; i < n; ++i) s.firstArc[i + 1] += s.firstArc[i];
  s.arcs.resize(m);
  s.arcLink.resize(m);
  s.next.assign(s.firstArc.begin(), s.firstArc.end() - 1);
  for (std::size_t j = 0; j < m; ++j) {
    const int32_t a = s.next[s.from[j]]++;
    s.arcs[a] = Scratch::Arc{s.to[j], s.lengths[j]};
    s.arcLink[a] = static_cast<int32_t>(j);
  }

#ifndef NDEBUG
  // Every node's Links hold exactly its links of LinkTable, in the same order.
  for (std::size_t i = 0; i < s.tableNodes; ++i) {
    int32_t a = s.firstArc[i];
    s.nodes[i]->Links.ForEach([&](const LinkPtr& l) {
      assert(a < s.firstArc[i + 1] && s.linkRefs[s.arcLink[a]]->get() == l.get());
      ++a;
    });
    assert(a == s.firstArc[i + 1]);
  }
#endif
}

enum class Pass { Ok, TooLong, Doubtful };

// Step 1 and the range checks: final distances, reachability and generations, in topological
// order. Notes the From nodes whose smallest candidates need the replay.
Pass Label(Scratch& s, int32_t start) {
  const std::size_t n = s.nodes.size();
  s.order.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (s.state[i].pending == 0) s.order.push_back(static_cast<int32_t>(i));
  }
  s.doubtful.clear();
  s.state[start].dist = 0;
  for (std::size_t head = 0; head < s.order.size(); ++head) {
    const int32_t u = s.order[head];
    const Scratch::State from = s.state[u];
    const int32_t first = s.firstArc[u], last = s.firstArc[u + 1];
    if (from.dist < 0) {  // not reached: its links are never followed
      for (int32_t a = first; a < last; ++a) {
        if (--s.state[s.arcs[a].to].pending == 0) s.order.push_back(s.arcs[a].to);
      }
      continue;
    }
    const int32_t g = from.gen + 1;
    bool doubtful = false;
    for (int32_t a = first; a < last; ++a) {
      const Scratch::Arc arc = s.arcs[a];
      Scratch::State& t = s.state[arc.to];
      if (--t.pending == 0) s.order.push_back(arc.to);
      int32_t c;
      if (!Candidate(from.dist, arc.len, c)) return Pass::TooLong;
      doubtful |= !(arc.len >= kLowestCandidate);  // out of range from Distance 0
      // A candidate >= the current value relabels; an unreached node (-1) takes any c >= 0.
      // A candidate of -1 "ties" with an unreached node, which stays unreached.
      const int32_t gen = c > t.dist ? g : (c == t.dist && g > t.gen ? g : t.gen);
      t.dist = c > t.dist ? c : t.dist;
      t.gen = gen;
    }
    if (doubtful) s.doubtful.push_back(u);
  }
  // Nodes left out lie on or behind a loop, which the model refuses. The search would relabel
  // a loop until its candidates leave the range, or for ever.
  if (s.order.size() != n) return Pass::TooLong;
  return s.doubtful.empty() ? Pass::Ok : Pass::Doubtful;
}

// Replays the literal search until every doubtful node has been taken from the queue once.
// True when some candidate leaves the range meanwhile. A replay that needs more entries than a
// bounded multiple of the web's size stops and counts as in range: so late a first turn reads
// a Distance that has had long to grow, and the final Distances keep the links in range.
bool ReplayFindsTooLong(const Scratch& s, int32_t start) {
  const std::size_t n = s.nodes.size();
  std::vector<int32_t> dist(n, 0);
  std::vector<uint8_t> waiting(n, 0);  // doubtful and not taken yet
  std::size_t left = 0;
  for (int32_t u : s.doubtful) {
    if (!waiting[u]) ++left;
    waiting[u] = 1;
  }
  const std::size_t cap = 64 * (n + s.arcs.size()) + 4096;
  std::deque<int32_t> queue{start};
  std::size_t appended = 1;
  while (!queue.empty() && left > 0) {
    const int32_t u = queue.front();
    queue.pop_front();
    const int32_t d = dist[u];
    if (waiting[u]) {
      waiting[u] = 0;
      --left;
    }
    for (int32_t a = s.firstArc[u]; a < s.firstArc[u + 1]; ++a) {
      const Scratch::Arc arc = s.arcs[a];
      int32_t c;
      if (!Candidate(d, arc.len, c)) return true;
      if (c >= dist[arc.to]) {
        dist[arc.to] = c;
        queue.push_back(arc.to);
        if (++appended > cap) return false;
      }
    }
  }
  return false;
}

// Steps 2 and 3: the InLink of every reached node, round by round.
void ChooseInLinks(Scratch& s, int32_t start) {
  const std::size_t n = s.nodes.size();
  s.inLink.assign(n, kNone);
  s.rank.assign(n, 0);
  s.round.assign(1, start);
  for (int32_t k = 0; !s.round.empty(); ++k) {
    s.next.clear();
    for (int32_t u : s.round) {
      const int32_t d = s.state[u].dist;
      for (int32_t a = s.firstArc[u]; a < s.firstArc[u + 1]; ++a) {
        const int32_t t = s.arcs[a].to;
        const Scratch::State& st = s.state[t];
        if (st.gen != k + 1 || st.dist < 0) continue;
        int32_t c;
        if (!Candidate(d, s.arcs[a].len, c) || c != st.dist) continue;
        s.inLink[t] = s.arcLink[a];
        s.rank[t] = static_cast<int32_t>(s.next.size());
        s.next.push_back(t);
      }
    }
    // Keep each node at its last write: the next round in queue order.
    std::size_t kept = 0;
    for (std::size_t j = 0; j < s.next.size(); ++j) {
      if (s.rank[s.next[j]] == static_cast<int32_t>(j)) s.next[kept++] = s.next[j];
    }
    s.next.resize(kept);
    s.round.swap(s.next);
  }
}

// Writes Distance and InLink of every node; InLink is only assigned where it changes, so a
// repeated analysis of an unchanged web touches no link's reference count.
void WriteNodes(const Scratch& s, int32_t start) {
  for (std::size_t i = 0; i < s.nodes.size(); ++i) {
    Node* nd = s.nodes[i];
    const bool labelled = s.state[i].dist >= 0 && static_cast<int32_t>(i) != start;
    // Nodes outside NodeTable are not reset; they take only what the labelling gives them.
    if (i >= s.tableNodes && !labelled) continue;
    nd->Distance = labelled ? static_cast<int16_t>(s.state[i].dist) : 0;
    if (!labelled) {
      nd->InLink.reset();
    } else if (nd->InLink.get() != s.linkObjects[s.inLink[i]]) {
      nd->InLink = *s.linkRefs[s.inLink[i]];
    }
  }
}

// MarkCriticalPath over the indexed web: the tree is the InLinks of NodeTable's nodes; the
// critical path is the walk back from "Fn". Only links whose flags change are written, so a
// repeated analysis of an unchanged web reads every link once.
void WriteLinks(Scratch& s, int32_t start, int32_t finish, bool mark) {
  const std::size_t m = s.linkRefs.size();
  s.marks.assign(m, 0);
  if (mark) {
    for (std::size_t i = 0; i < s.tableNodes; ++i) {
      if (s.state[i].dist >= 0 && static_cast<int32_t>(i) != start) s.marks[s.inLink[i]] = 1;
    }
    for (int32_t i = finish; i != start && s.inLink[i] != kNone; i = s.from[s.inLink[i]]) {
      s.marks[s.inLink[i]] |= 2;
    }
  }
  for (std::size_t j = 0; j < m; ++j) {
    if (s.marks[j] == s.flags[j]) continue;
    Link& l = **s.linkRefs[j];
    l.InTree = (s.marks[j] & 1) != 0;
    l.Critical = (s.marks[j] & 2) != 0;
  }
}

Scratch& TheScratch() {
  thread_local Scratch scratch;
  return scratch;
}

}  // namespace

void ResetAnalysis(Web& web) {
  if (web.NodeTable.Count() == 0) return;
  web.NodeTable.ForEach([](const NodePtr& n) {
    n->InLink.reset();
    n->Distance = 0;
  });
  web.LinkTable.ForEach([](const LinkPtr& l) {
    l->InTree = false;
    l->Critical = false;
  });
}

AnalysisResult AnalyseWeb(Web& web) {
  const NodePtr startNode = web.StartNode();
  const NodePtr finishNode = web.FinishNode();
  if (!startNode || !finishNode) {
    ResetAnalysis(web);
    return AnalysisResult::Unreachable;
  }
  Scratch& s = TheScratch();
  Read(s, web);
  const int32_t start = s.IndexOf(startNode.get());
  const int32_t finish = s.IndexOf(finishNode.get());
  const Pass pass = Label(s, start);
  if (pass == Pass::TooLong || (pass == Pass::Doubtful && ReplayFindsTooLong(s, start))) {
    ResetAnalysis(web);
    return AnalysisResult::TooLong;
  }
  ChooseInLinks(s, start);
  WriteNodes(s, start);
  const bool done = s.inLink[finish] != kNone;
  WriteLinks(s, start, finish, done);
  return done ? AnalysisResult::Done : AnalysisResult::Unreachable;
}

void MarkCriticalPath(Web& web) {
  web.NodeTable.ForEach([](const NodePtr& n) {
    if (n->InLink) n->InLink->InTree = true;
  });
  const NodePtr start = web.StartNode();
  Node* nd = web.FinishNode().get();
  // Every reached node but "St" has an InLink; the walk stops short where one is missing.
  while (nd && nd->InLink) {
    nd->InLink->Critical = true;
    nd = nd->InLink->Nd1.get();
    if (nd == start.get()) break;
  }
}

std::string AnalysisMessage(AnalysisResult result) {
  switch (result) {
    case AnalysisResult::TooLong:
      return "The critical path is too long to analyse (over 32767)";
    case AnalysisResult::Unreachable:
      return "The finish node cannot be reached from the start node";
    case AnalysisResult::Done:
      break;
  }
  return "";
}

}  // namespace tarnel
