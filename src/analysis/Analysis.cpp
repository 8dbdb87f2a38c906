#include "analysis/Analysis.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "model/Numbers.h"

namespace tarnel {

// The labelling is defined as a first-in first-out label-correcting search from "St": take the
// first node N of the queue, read d = N.Distance, and for every link L of N.Links in order
// compute the candidate round(d + L.Length) (single-precision sum, half to even); when it is
// >= the target's Distance (which starts at 0), the target takes it, takes L as InLink and is
// appended again, even if it is waiting already. Taken literally the queue grows with the
// number of equal-length paths (exponentially on lattices and ladders), so the same result is
// computed here in time linear in nodes + links, in passes over the links grouped by node:
//
// 1. Distance, in topological order. Distances only rise, and a candidate never falls as its
//    From node's Distance rises, so every final Distance is the largest candidate >= 0 from the
//    final Distances of the reached predecessors. A node is reached when some candidate into it
//    is >= 0. The pass also counts each node's tight links: those whose candidate from the
//    From node's final Distance equals the target's final Distance.
// 2. InLink. Once T has its final value only tight links relabel it, and each tight link does
//    so (at the latest) at its From node's last queue entry. So T's last entry is appended when
//    the tight predecessor whose last entry comes latest is processed, and T's InLink is that
//    link. The last entries therefore stand in the order of a first-in first-out walk from
//    "St" along tight links in which a node joins the queue when its last tight link has been
//    followed (by induction: both queues place a node by the place of that predecessor, then
//    by link order). That walk is pass 2; the link that lets a node join is its InLink.
// 3. Limits. The search stops at the first candidate outside -32768..32767. The largest
//    candidate over each link is the one from its From node's final Distance, so a candidate
//    above the range shows in pass 1. The smallest is the one from the From node's first queue
//    entry, whose value depends on the processing order; only a link shorter than -32768.5 can
//    leave the range downwards from a Distance >= 0. Where the final Distance keeps such a link
//    in range, the search is replayed literally, on the side and with a bounded number of
//    entries, until each such From node has been taken from the queue once.
// 4. Times, in reverse topological order from "Fn" (see Node's TaskTimes and AnalyseWeb).
//
// The web is read through its two tables in order (NodeTable for the nodes, LinkTable for the
// links, whose order restricted to one From node is that node's Links order: every link enters
// and leaves both tables together), which keeps the memory walks sequential; each node keeps
// its index in the run (AnalysisIndex), so a link's ends are found without a lookup. Nothing is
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

// True when the time of node lies outside -32768 ... 32767; out then says so.
inline bool Beyond(const Node* node, const char* time, int64_t v, std::optional<TimesLimit>& out) {
  if (v >= -32768 && v <= 32767) return false;
  out = TimesLimit{node->Key, time, v > 32767};
  return true;
}

constexpr int32_t kNone = -1;

// Scratch space of one run, kept between runs so that a redraw allocates little.
struct Scratch {
  std::vector<Node*> nodes;      // by index: "St", "Fn", then the link ends as the links meet them
  std::vector<uint8_t> inTable;  // by index: in NodeTable

  // By link place: the links in LinkTable order.
  struct Arc {
    int32_t to;
    float len;
  };
  std::vector<const LinkPtr*> linkRefs;  // the table's entries; unchanged during the run
  std::vector<Link*> linkObjects;
  std::vector<int32_t> from;
  std::vector<Arc> linkArcs;
  std::vector<uint8_t> flags;  // InTree | Critical << 1 as the run found them
  std::vector<uint8_t> marks;  // InTree | Critical << 1 as the run leaves them

  // The links by From node (node i: firstArc[i] ... firstArc[i + 1] - 1), each link's place
  // kept. Restricted to one From node, LinkTable's order is the node's Links order.
  std::vector<int32_t> firstArc, arcLink;
  std::vector<Arc> arcs;
  std::vector<int32_t> nextArc;  // while sorting: the next free arc of each node

  // By node.
  struct State {
    int32_t dist;     // -1: not reached (every candidate so far < 0)
    int32_t pending;  // pass 1: links in from nodes not yet in the order
    int32_t tight;    // pass 2: tight links in not yet followed
  };
  std::vector<State> state;
  std::vector<int32_t> order;     // pass 1: topological
  std::vector<int32_t> doubtful;  // nodes with a link that may leave the range downwards
  std::vector<int32_t> walk;      // pass 2: the order of the last queue entries
  std::vector<int32_t> inLink;    // link place, kNone
  std::vector<TaskTimes> times;   // of the reached nodes

  // The index of the node; a node met for the first time takes the next free one. Each node
  // keeps its index, so no lookup is needed; one that another run left is checked.
  int32_t IndexOf(Node* p) {
    const int32_t i = p->AnalysisIndex;
    if (i >= 0 && static_cast<std::size_t>(i) < nodes.size() && nodes[i] == p) return i;
    p->AnalysisIndex = static_cast<int32_t>(nodes.size());
    nodes.push_back(p);
    return p->AnalysisIndex;
  }
};

// Indexes the nodes and the links of the web and groups the links by From node. Nodes get
// their indices as the links meet them; a node of NodeTable that no link meets is not reached.
void Read(Scratch& s, const Web& web, Node* start, Node* finish) {
  s.nodes.clear();
  s.nodes.reserve(web.NodeTable.Count());
  s.IndexOf(start);
  s.IndexOf(finish);

  const std::size_t m = web.LinkTable.Count();
  s.linkRefs.resize(m);
  s.linkObjects.resize(m);
  s.from.resize(m);
  s.linkArcs.resize(m);
  s.flags.resize(m);
  std::size_t j = 0;
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    Link& link = *l;
    assert(link.Nd1 && link.Nd2);
    s.linkRefs[j] = &l;
    s.linkObjects[j] = &link;
    s.from[j] = s.IndexOf(link.Nd1.get());
    s.linkArcs[j] = Scratch::Arc{s.IndexOf(link.Nd2.get()), link.Length};
    s.flags[j] = static_cast<uint8_t>(link.InTree | link.Critical << 1);
    ++j;
  });

  // A stable counting sort by From node; the links into each node are counted on the way.
  const std::size_t n = s.nodes.size();
  s.state.assign(n, Scratch::State{-1, 0, 0});
  s.firstArc.assign(n + 1, 0);
  for (std::size_t k = 0; k < m; ++k) {
    ++s.firstArc[s.from[k] + 1];
    ++s.state[s.linkArcs[k].to].pending;
  }
  for (std::size_t i = 0; i < n; ++i) s.firstArc[i + 1] += s.firstArc[i];
  s.arcs.resize(m);
  s.arcLink.resize(m);
  s.nextArc.assign(s.firstArc.begin(), s.firstArc.end() - 1);
  for (std::size_t k = 0; k < m; ++k) {
    const int32_t a = s.nextArc[s.from[k]]++;
    s.arcs[a] = s.linkArcs[k];
    s.arcLink[a] = static_cast<int32_t>(k);
  }

#ifndef NDEBUG
  // Every node's Links hold exactly its links of LinkTable, in the same order.
  for (std::size_t i = 0; i < n; ++i) {
    int32_t a = s.firstArc[i];
    s.nodes[i]->Links.ForEach([&](const LinkPtr& l) {
      assert(a < s.firstArc[i + 1] && s.linkObjects[s.arcLink[a]] == l.get());
      ++a;
    });
    assert(a == s.firstArc[i + 1]);
  }
#endif
}

enum class Pass { Ok, TooLong, Doubtful };

// Pass 1 and the range checks: final distances, reachability and tight links, in topological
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
    const int32_t d = s.state[u].dist;
    const int32_t first = s.firstArc[u], last = s.firstArc[u + 1];
    bool doubtful = false;
    for (int32_t a = first; a < last; ++a) {
      const Scratch::Arc arc = s.arcs[a];
      Scratch::State& t = s.state[arc.to];
      if (--t.pending == 0) s.order.push_back(arc.to);
      if (d < 0) continue;  // not reached: its links are never followed
      int32_t c;
      if (!Candidate(d, arc.len, c)) return Pass::TooLong;
      doubtful |= !(arc.len >= kLowestCandidate);  // out of range from Distance 0
      if (c < 0) continue;                         // never beats the initial 0
      if (c > t.dist) {
        t.dist = c;
        t.tight = 1;
      } else if (c == t.dist) {
        ++t.tight;
      }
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

// Pass 2: the InLink of every reached node, in the order of the last queue entries.
void ChooseInLinks(Scratch& s, int32_t start) {
  const std::size_t n = s.nodes.size();
  s.inLink.assign(n, kNone);
  s.walk.assign(1, start);
  for (std::size_t head = 0; head < s.walk.size(); ++head) {
    const int32_t u = s.walk[head];
    const int32_t d = s.state[u].dist;
    for (int32_t a = s.firstArc[u]; a < s.firstArc[u + 1]; ++a) {
      const Scratch::Arc arc = s.arcs[a];
      Scratch::State& t = s.state[arc.to];
      int32_t c;
      if (t.dist < 0 || !Candidate(d, arc.len, c) || c != t.dist) continue;
      if (--t.tight == 0) {
        s.inLink[arc.to] = s.arcLink[a];
        s.walk.push_back(arc.to);
      }
    }
  }
}

// The times of every reached node, from "Fn" back, in reverse topological order. Each link
// counts for what it added in pass 1: its candidate less its From node's Distance (its Length,
// when that is whole). So every rounding is the one the labelling made, and a longest path
// keeps its floats at 0 (rounding d - Length again on the way back could take them below 0).
// The length of a node is that of its first link (the one whose Length the Gantt chart's bar
// shows); a node without links takes the length a link made from it would carry. Links to
// nodes that are not reached are passed over: such nodes have no times. A node left without a
// link to a reached node counts as linked straight to "Fn". False when a value leaves the
// 16-bit range; limit then says which.
bool ComputeTimes(Scratch& s, int32_t finish, std::optional<TimesLimit>& limit) {
  s.times.resize(s.nodes.size());
  const int32_t end = s.state[finish].dist;
  for (std::size_t k = s.order.size(); k-- > 0;) {
    const int32_t u = s.order[k];
    const int32_t es = s.state[u].dist;
    if (es < 0) {
      s.times[u].EarlyStart = -1;  // read by the nodes before it
      continue;
    }
    const int32_t first = s.firstArc[u], last = s.firstArc[u + 1];
    int32_t c = 0, ef = 0;
    int64_t ls = INT64_MAX, ff = INT64_MAX;
    bool linked = false;
    for (int32_t a = first; a < last; ++a) {
      const Scratch::Arc arc = s.arcs[a];
      [[maybe_unused]] const bool inRange = Candidate(es, arc.len, c);
      assert(inRange);  // pass 1 checked every link of a reached node
      if (a == first) ef = c;
      const TaskTimes& to = s.times[arc.to];
      if (to.EarlyStart < 0) continue;
      linked = true;
      ls = std::min(ls, int64_t{to.LateStart} - (c - es));
      ff = std::min(ff, int64_t{to.EarlyStart} - c);
    }
    const Node* node = s.nodes[u];
    if (first == last) {
      const int64_t finished = int64_t{es} + LinkLengthOf(node->Length);
      if (Beyond(node, "early finish", finished, limit)) return false;
      ef = static_cast<int32_t>(finished);
    }
    const int32_t len = ef - es;
    if (!linked) {
      ls = end - len;
      ff = end - ef;
    }
    if (u == finish) ls = end;
    if (Beyond(node, "late start", ls, limit) || Beyond(node, "free float", ff, limit) ||
        Beyond(node, "late finish", ls + len, limit) ||
        Beyond(node, "total float", ls - es, limit)) {
      return false;
    }
    const auto late = static_cast<int32_t>(ls);
    const auto free = static_cast<int32_t>(ff);
    const int32_t lf = late + len;
    const int32_t tf = late - es;
    s.times[u] =
        TaskTimes{static_cast<int16_t>(es), static_cast<int16_t>(ef), static_cast<int16_t>(late),
                  static_cast<int16_t>(lf), static_cast<int16_t>(tf), static_cast<int16_t>(free)};
  }
  return true;
}

// Writes Distance, InLink and Times of every node, NodeTable's in its order, and marks the
// InTree links: the InLinks of NodeTable's nodes. Fields are only written where they change,
// so a repeated analysis of an unchanged web touches no link's reference count and leaves the
// nodes' memory clean.
void WriteNodes(Scratch& s, const Web& web, int32_t start, bool timed, bool mark) {
  const std::size_t n = s.nodes.size();
  s.marks.assign(s.linkObjects.size(), 0);
  s.inTable.assign(n, 0);
  auto write = [&](Node* nd, int32_t i) {
    const bool reached = i != kNone && s.state[i].dist >= 0;
    const bool labelled = reached && i != start;
    const auto distance = static_cast<int16_t>(labelled ? s.state[i].dist : 0);
    if (nd->Distance != distance) nd->Distance = distance;
    if (!labelled) {
      nd->InLink.reset();
    } else if (nd->InLink.get() != s.linkObjects[s.inLink[i]]) {
      nd->InLink = *s.linkRefs[s.inLink[i]];
    }
    const std::optional<TaskTimes> times =
        timed && reached ? std::optional<TaskTimes>(s.times[i]) : std::nullopt;
    if (nd->Times != times) nd->Times = times;
  };
  web.NodeTable.ForEach([&](const NodePtr& nd) {
    const int32_t i = nd->AnalysisIndex;
    if (i < 0 || static_cast<std::size_t>(i) >= n || s.nodes[i] != nd.get()) {
      write(nd.get(), kNone);
      return;
    }
    write(nd.get(), i);
    s.inTable[i] = 1;
    if (mark && s.state[i].dist >= 0 && i != start) s.marks[s.inLink[i]] = 1;
  });
  // Nodes outside NodeTable are not reset; they take only what the labelling gives them.
  for (std::size_t i = 0; i < n; ++i) {
    const auto at = static_cast<int32_t>(i);
    if (!s.inTable[i] && s.state[i].dist >= 0 && at != start) write(s.nodes[i], at);
  }
}

// Marks the critical path, walking back from "Fn" along the InLinks, and writes the flags of
// every link. Only links whose flags change are written, so a repeated analysis of an
// unchanged web reads every link once.
void WriteLinks(Scratch& s, int32_t start, int32_t finish, bool mark) {
  if (mark) {
    for (int32_t i = finish; i != start && s.inLink[i] != kNone; i = s.from[s.inLink[i]]) {
      s.marks[s.inLink[i]] |= 2;
    }
  }
  for (std::size_t j = 0; j < s.linkObjects.size(); ++j) {
    if (s.marks[j] == s.flags[j]) continue;
    s.linkObjects[j]->InTree = (s.marks[j] & 1) != 0;
    s.linkObjects[j]->Critical = (s.marks[j] & 2) != 0;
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
    n->Times.reset();
  });
  web.LinkTable.ForEach([](const LinkPtr& l) {
    l->InTree = false;
    l->Critical = false;
  });
}

AnalysisResult AnalyseWeb(Web& web, std::optional<TimesLimit>* untimed) {
  if (untimed != nullptr) untimed->reset();
  const NodePtr startNode = web.StartNode();
  const NodePtr finishNode = web.FinishNode();
  if (!startNode || !finishNode) {
    ResetAnalysis(web);
    return AnalysisResult::Unreachable;
  }
  Scratch& s = TheScratch();
  Read(s, web, startNode.get(), finishNode.get());
  const int32_t start = s.IndexOf(startNode.get());  // indexed by Read
  const int32_t finish = s.IndexOf(finishNode.get());
  const Pass pass = Label(s, start);
  if (pass == Pass::TooLong || (pass == Pass::Doubtful && ReplayFindsTooLong(s, start))) {
    ResetAnalysis(web);
    return AnalysisResult::TooLong;
  }
  ChooseInLinks(s, start);
  const bool done = s.inLink[finish] != kNone;
  std::optional<TimesLimit> limit;
  const bool timed = done && ComputeTimes(s, finish, limit);
  if (untimed != nullptr) *untimed = std::move(limit);
  WriteNodes(s, web, start, timed, done);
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

std::string TimesMessage(const TimesLimit& limit) {
  return "The schedule has no times: the " + std::string(limit.Time) + " of task " + limit.Key +
         (limit.Over ? " would be over 32767" : " would be below -32768");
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
