#include "analysis/Analysis.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <deque>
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
// 1. Distance. Distances only rise, so the largest candidate over a link is the one from its
//    From node's final Distance, which the node's last queue entry reads. One pass in
//    topological order therefore gives every final Distance: the largest candidate >= 0 over
//    the reached predecessors. A node is reached when some candidate into it is >= 0.
// 2. A link P -> T is tight when P is reached and its candidate from P's final Distance equals
//    T's final Distance. Only tight links relabel T once T has its final value, and every
//    tight link does so at the last queue entry of its From node. So T's InLink is the tight
//    link whose From node's last entry comes latest, the last such link of that node's Links.
// 3. Queue entries come in rounds (round 0: "St"; round k + 1: the entries appended while round
//    k is processed). T's last entry lies in round G(T), the largest number of links on a tight
//    path from "St" to T. Within round k + 1 the last entries stand in the order of the
//    relabels that made them, that is by the position of the popping last entry of round k and
//    then by link order. Walking the rounds in this order, every tight link into a node of the
//    next round overwrites that node's InLink and position; the last write is the queue's last.
// 4. Limits. The search stops at the first candidate outside -32768..32767. The largest
//    candidate over each link is the one from its From node's final Distance, so a candidate
//    above the range shows in step 1. The smallest is the one from the From node's first queue
//    entry, whose value depends on the processing order; only a link shorter than -32768.5 can
//    leave the range downwards from a Distance >= 0. Where the final Distance keeps such a link
//    in range, the search is replayed literally, on the side and with a bounded number of
//    entries, until each such From node has been taken from the queue once.
//
// Nothing is written to the web before the limits have been checked, so a web that is too long
// keeps the fields as ResetAnalysis left them.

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

struct Arc {
  int32_t to;
  float len;
  const LinkPtr* link;  // the entry in the From node's Links; the tables do not change meanwhile
};

// Scratch space of one run, kept between runs so that a redraw allocates nothing.
struct Scratch {
  // Node -> index, open addressing.
  std::vector<const Node*> keys;
  std::vector<int32_t> slots;
  std::size_t mask = 0;

  std::vector<Node*> nodes;       // by index; 0 is "St", the rest in order of discovery
  std::vector<int32_t> firstArc;  // arcs of node i: firstArc[i] .. firstArc[i + 1] - 1
  std::vector<Arc> arcs;
  std::vector<int32_t> pending;   // predecessors not yet taken in topological order
  std::vector<int32_t> order;     // topological order
  std::vector<int32_t> dist;
  std::vector<int32_t> gen;
  std::vector<uint8_t> reached;
  std::vector<const LinkPtr*> inLink;
  std::vector<int32_t> rank;
  std::vector<int32_t> round, next;
  std::vector<int32_t> doubtful;  // nodes with a link that may leave the range downwards

  void ResetIndex(std::size_t count) {
    std::size_t cap = 16;
    while (cap < 2 * count) cap *= 2;
    keys.assign(cap, nullptr);
    slots.resize(cap);
    mask = cap - 1;
    nodes.clear();
  }

  static std::size_t Hash(const Node* p) {
    return static_cast<std::size_t>((reinterpret_cast<uintptr_t>(p) >> 4) *
                                    0x9E3779B97F4A7C15ull >> 17);
  }

  // The index of the node, given the next free index when it is new.
  int32_t IndexOf(Node* p) {
    std::size_t h = Hash(p) & mask;
    while (true) {
      if (keys[h] == p) return slots[h];
      if (keys[h] == nullptr) break;
      h = (h + 1) & mask;
    }
    if (2 * (nodes.size() + 1) > keys.size()) {
      Grow();
      return IndexOf(p);
    }
    keys[h] = p;
    slots[h] = static_cast<int32_t>(nodes.size());
    nodes.push_back(p);
    return slots[h];
  }

  void Grow() {
    const std::vector<Node*> known = nodes;
    ResetIndex(2 * keys.size());
    for (Node* p : known) IndexOf(p);
  }
};

// Indexes what "St" reaches along links, with the arcs of every such node and the number of
// links into it.
void Discover(Scratch& s, Node* start, std::size_t nodeCount) {
  s.ResetIndex(nodeCount + 2);
  s.arcs.clear();
  s.firstArc.clear();
  s.pending.clear();
  s.IndexOf(start);
  s.pending.push_back(0);
  for (std::size_t i = 0; i < s.nodes.size(); ++i) {
    s.firstArc.push_back(static_cast<int32_t>(s.arcs.size()));
    s.nodes[i]->Links.ForEach([&](const LinkPtr& l) {
      assert(l->Nd2);
      const std::size_t known = s.nodes.size();
      const int32_t t = s.IndexOf(l->Nd2.get());
      if (s.nodes.size() > known) s.pending.push_back(0);
      ++s.pending[t];
      s.arcs.push_back(Arc{t, l->Length, &l});
    });
  }
  s.firstArc.push_back(static_cast<int32_t>(s.arcs.size()));
}

enum class Pass { Ok, TooLong, Doubtful };

// Steps 1 and the range checks: final distances, reachability and generations, in topological
// order. Notes the From nodes whose smallest candidates need the replay.
Pass Label(Scratch& s) {
  const std::size_t n = s.nodes.size();
  s.dist.assign(n, 0);
  s.gen.assign(n, 0);
  s.reached.assign(n, 0);
  s.order.clear();
  s.doubtful.clear();
  s.reached[0] = 1;
  if (s.pending[0] != 0) return Pass::TooLong;  // a loop through "St"
  s.order.push_back(0);
  for (std::size_t head = 0; head < s.order.size(); ++head) {
    const int32_t u = s.order[head];
    const bool from = s.reached[u] != 0;
    const int32_t d = s.dist[u];
    const int32_t g = s.gen[u] + 1;
    bool doubtful = false;
    for (int32_t a = s.firstArc[u]; a < s.firstArc[u + 1]; ++a) {
      const Arc& arc = s.arcs[a];
      const int32_t t = arc.to;
      if (--s.pending[t] == 0) s.order.push_back(t);
      if (!from) continue;
      int32_t c;
      if (!Candidate(d, arc.len, c)) return Pass::TooLong;
      if (!(arc.len >= kLowestCandidate)) doubtful = true;  // out of range from Distance 0
      if (c < s.dist[t] || c < 0) continue;
      if (!s.reached[t] || c > s.dist[t]) {
        s.reached[t] = 1;
        s.dist[t] = c;
        s.gen[t] = g;
      } else if (g > s.gen[t]) {
        s.gen[t] = g;
      }
    }
    if (doubtful) s.doubtful.push_back(u);
  }
  // Nodes left out of the order lie on or behind a loop, which the model refuses. The search
  // would relabel a loop until its candidates leave the range, or for ever.
  if (s.order.size() != n) return Pass::TooLong;
  return s.doubtful.empty() ? Pass::Ok : Pass::Doubtful;
}

// Replays the literal search on the indexed web until every doubtful node has been taken from
// the queue once. True when some candidate leaves the range meanwhile, or when the replay needs
// more entries than a bounded multiple of the web's size.
bool ReplayFindsTooLong(const Scratch& s) {
  const std::size_t n = s.nodes.size();
  std::vector<int32_t> dist(n, 0);
  std::vector<uint8_t> waiting(n, 0);  // 1: doubtful and not taken yet
  std::size_t left = 0;
  for (int32_t u : s.doubtful) {
    if (!waiting[u]) ++left;
    waiting[u] = 1;
  }
  const std::size_t cap = 64 * (n + s.arcs.size()) + 4096;
  std::deque<int32_t> queue{0};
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
      const Arc& arc = s.arcs[a];
      int32_t c;
      if (!Candidate(d, arc.len, c)) return true;
      if (c >= dist[arc.to]) {
        dist[arc.to] = c;
        queue.push_back(arc.to);
        if (++appended > cap) return true;
      }
    }
  }
  return false;
}

// Steps 2 and 3: the InLink of every reached node, round by round.
void ChooseInLinks(Scratch& s) {
  const std::size_t n = s.nodes.size();
  s.inLink.assign(n, nullptr);
  s.rank.assign(n, 0);
  s.round.assign(1, 0);
  for (int32_t k = 0; !s.round.empty(); ++k) {
    s.next.clear();
    for (int32_t u : s.round) {
      const int32_t d = s.dist[u];
      for (int32_t a = s.firstArc[u]; a < s.firstArc[u + 1]; ++a) {
        const Arc& arc = s.arcs[a];
        const int32_t t = arc.to;
        if (s.gen[t] != k + 1 || !s.reached[t]) continue;
        int32_t c;
        if (!Candidate(d, arc.len, c) || c != s.dist[t]) continue;
        s.inLink[t] = arc.link;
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
  ResetAnalysis(web);
  const NodePtr start = web.StartNode();
  const NodePtr finish = web.FinishNode();
  if (!start || !finish) return AnalysisResult::Unreachable;

  Scratch& s = TheScratch();
  Discover(s, start.get(), web.NodeTable.Count());
  const Pass pass = Label(s);
  if (pass == Pass::TooLong) return AnalysisResult::TooLong;
  if (pass == Pass::Doubtful && ReplayFindsTooLong(s)) return AnalysisResult::TooLong;
  ChooseInLinks(s);

  for (std::size_t i = 1; i < s.nodes.size(); ++i) {
    if (!s.reached[i]) continue;
    s.nodes[i]->Distance = static_cast<int16_t>(s.dist[i]);
    s.nodes[i]->InLink = *s.inLink[i];
  }
  if (!finish->InLink) return AnalysisResult::Unreachable;
  MarkCriticalPath(web);
  return AnalysisResult::Done;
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
