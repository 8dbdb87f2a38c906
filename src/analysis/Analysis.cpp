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
//    They need no InLink, so they are worked out between passes 1 and 2, and list each node's
//    tight links on the way: pass 2 then follows those alone.
//
// The web is read as its dense view (Web::Dense): the nodes in a topological order (the one the
// web's Order keeps, or one found here when the web was not made through the Editor alone), the
// links of each node together in its Links order. The passes walk these arrays only, and what
// they find stays in arrays by the view's indices (Web::Analysed): the node and link objects are
// not written. Nothing is kept before the limits have been checked; a web that is too long
// has no outputs, as after ResetAnalysis.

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
using Arc = DenseWeb::Arc;

// Scratch space of one run, given back at its end (the heap keeps the room for the next run). By
// node index unless said otherwise. dist, inLink, times and marks are the web's outputs, lent
// to the run (Lent): it writes them in the room they had.
struct Scratch {
  std::vector<int32_t> dist;      // -1: not reached (every candidate so far < 0)
  std::vector<int32_t> tight;     // pass 1: tight links in; pass 2: those not yet followed
  std::vector<int32_t> order;     // topological, when the view's own is not
  std::vector<int32_t> pending;   // while finding one: links in from nodes not yet in it
  std::vector<int32_t> doubtful;  // nodes with a link that may leave the range downwards
  std::vector<int32_t> cand;      // by arc of a reached node: its candidate
  struct TightArc {
    int32_t Arc;
    int32_t To;
  };
  std::vector<TightArc> tightArcs;  // the tight arcs of node u from FirstArc[u] on (times pass)
  std::vector<int32_t> tightOut;   // by node: how many
  std::vector<int32_t> walk;      // pass 2: the order of the last queue entries
  std::vector<int32_t> depth;     // pass 1: how many InLinks lead back to "St"
  bool chosen = false;            // pass 1 chose every InLink (pass 2 is not needed)
  std::vector<int32_t> inLink;    // arc, kNone
  std::vector<int32_t> inFrom;    // the From node of inLink
  std::vector<TaskTimes> times;   // of the reached nodes
  std::vector<uint8_t> marks;     // by arc: InTree | Critical
};

// A topological order of the nodes. False when some lie on or behind a loop, which the model
// refuses: the search would relabel a loop until its candidates leave the range, or for ever.
bool FindOrder(Scratch& s, const DenseWeb& d) {
  const std::size_t n = d.NodeCount();
  std::vector<int32_t>& found = s.order;
  found.clear();
  if (d.Sorted) return true;  // the indices are the order
  s.pending.assign(n, 0);
  for (const Arc& a : d.Arcs) ++s.pending[a.To];
  for (std::size_t i = 0; i < n; ++i) {
    if (s.pending[i] == 0) found.push_back(static_cast<int32_t>(i));
  }
  for (std::size_t head = 0; head < found.size(); ++head) {
    const int32_t u = found[head];
    for (int32_t a = d.FirstArc[u]; a < d.FirstArc[u + 1]; ++a) {
      if (--s.pending[d.Arcs[a].To] == 0) found.push_back(d.Arcs[a].To);
    }
  }
  return found.size() == n;
}

// Calls visit(u) for every node in the topological order, or in its reverse.
template <typename Visit>
void InOrder(const Scratch& s, const DenseWeb& d, bool reverse, Visit visit) {
  const auto n = static_cast<int32_t>(d.NodeCount());
  if (d.Sorted) {
    if (reverse) {
      for (int32_t u = n; u-- > 0;) visit(u);
    } else {
      for (int32_t u = 0; u < n; ++u) visit(u);
    }
  } else if (reverse) {
    for (std::size_t k = s.order.size(); k-- > 0;) visit(s.order[k]);
  } else {
    for (const int32_t u : s.order) visit(u);
  }
}

enum class Pass { Ok, TooLong, Doubtful };

// Pass 1 and the range checks: final distances, reachability and tight links, in topological
// order, and the candidate of every link of a reached node (from its final Distance). Notes the
// From nodes whose smallest candidates need the replay.
// kWhole: every Length is a whole number of at most 16 bits, so a candidate is the plain sum
// (single precision holds it exactly, and it needs no rounding) and no link can leave the range
// downwards from a Distance >= 0.
//
// On the way it chooses the InLinks too, where it can do so cheaply (chosen): the walk of pass 2
// is the breadth-first walk of the tree of the InLinks, each node's children in its links' order,
// so of two nodes the one deeper in that tree comes later, and of two as deep, the one whose
// branch leaves their common ancestor by the later link. A node's InLink is its tight link from
// the tight predecessor that comes latest; the predecessors, all before it in the order, tell
// that by their own InLinks as each link arrives. Where equal candidates make the comparisons
// climb too far (lattices and ladders of equal lengths), it stops choosing and pass 2 walks.
template <bool kWhole, bool kChoose>
Pass Label(Scratch& s, const DenseWeb& d) {
  const std::size_t n = d.NodeCount();
  s.dist.assign(n, -1);
  s.tight.assign(n, 0);
  s.cand.resize(d.Arcs.size());
  if constexpr (kChoose) {
    s.inLink.assign(n, kNone);
    s.inFrom.resize(n);
    s.depth.resize(n);
    s.depth[d.Start] = 0;
  }
  s.doubtful.clear();
  s.dist[d.Start] = 0;
  const Arc* arcs = d.Arcs.data();
  const int32_t* firstArc = d.FirstArc.data();
  int32_t* dist = s.dist.data();
  int32_t* tight = s.tight.data();
  int32_t* cand = s.cand.data();
  int32_t* inLink = s.inLink.data();
  int32_t* inFrom = s.inFrom.data();
  int32_t* depth = s.depth.data();
  bool choosing = kChoose;
  // The comparisons' allowance: many (a lattice, where almost every node has two tight links
  // in) and the walk of pass 2 is the cheaper way; so it is where they climb far.
  std::size_t comparisons = n / 32 + 64;
  std::size_t steps = n / 32 + 64;
  // Whether x comes later in the walk than y, two nodes whose InLinks are final.
  const auto later = [&](int32_t x, int32_t y) {
    if (comparisons-- == 0) {
      choosing = false;
      return false;
    }
    if (depth[x] != depth[y]) return depth[x] > depth[y];
    while (inFrom[x] != inFrom[y]) {
      if (steps-- == 0) {
        choosing = false;
        return false;
      }
      x = inFrom[x];
      y = inFrom[y];
    }
    return inLink[x] > inLink[y];
  };
  const auto choose = [&](int32_t u, int32_t a, int32_t to) {
    inLink[to] = a;
    inFrom[to] = u;
    depth[to] = depth[u] + 1;
  };
  bool tooLong = false;
  InOrder(s, d, false, [&](int32_t u) {
    const int32_t du = dist[u];
    if (du < 0 || tooLong) return;  // not reached: its links are never followed
    const int32_t first = firstArc[u], last = firstArc[u + 1];
    bool doubtful = false;
    for (int32_t a = first; a < last; ++a) {
      const Arc arc = arcs[a];
      int32_t c;
      if constexpr (kWhole) {
        c = du + static_cast<int32_t>(arc.Length);
        if (c > 32767 || c < -32768) {
          tooLong = true;
          return;
        }
      } else {
        if (!Candidate(du, arc.Length, c)) {
          tooLong = true;
          return;
        }
        doubtful |= !(arc.Length >= kLowestCandidate);  // out of range from Distance 0
      }
      cand[a] = c;
      if (c < 0) continue;  // never beats the initial 0
      const int32_t dt = dist[arc.To];
      if (c > dt) {
        dist[arc.To] = c;
        tight[arc.To] = 1;
        if (kChoose && choosing) choose(u, a, arc.To);
      } else if (c == dt) {
        ++tight[arc.To];
        if (kChoose && choosing && later(u, inFrom[arc.To])) choose(u, a, arc.To);
      }
    }
    if (doubtful) s.doubtful.push_back(u);
  });
  s.chosen = choosing;
  if (tooLong) return Pass::TooLong;
  return s.doubtful.empty() ? Pass::Ok : Pass::Doubtful;
}

// choose: try to choose the InLinks on the way.
Pass Label(Scratch& s, const DenseWeb& d, bool choose) {
  if (!FindOrder(s, d)) return Pass::TooLong;
  if (choose) return d.WholeLengths ? Label<true, true>(s, d) : Label<false, true>(s, d);
  return d.WholeLengths ? Label<true, false>(s, d) : Label<false, false>(s, d);
}

// Replays the literal search until every doubtful node has been taken from the queue once.
// True when some candidate leaves the range meanwhile. A replay that needs more entries than a
// bounded multiple of the web's size stops and counts as in range: so late a first turn reads
// a Distance that has had long to grow, and the final Distances keep the links in range.
bool ReplayFindsTooLong(const Scratch& s, const DenseWeb& d) {
  const std::size_t n = d.NodeCount();
  std::vector<int32_t> dist(n, 0);
  std::vector<uint8_t> waiting(n, 0);  // doubtful and not taken yet
  std::size_t left = 0;
  for (int32_t u : s.doubtful) {
    if (!waiting[u]) ++left;
    waiting[u] = 1;
  }
  const std::size_t cap = 64 * (n + d.Arcs.size()) + 4096;
  std::deque<int32_t> queue{d.Start};
  std::size_t appended = 1;
  while (!queue.empty() && left > 0) {
    const int32_t u = queue.front();
    queue.pop_front();
    const int32_t du = dist[u];
    if (waiting[u]) {
      waiting[u] = 0;
      --left;
    }
    for (int32_t a = d.FirstArc[u]; a < d.FirstArc[u + 1]; ++a) {
      const Arc arc = d.Arcs[a];
      int32_t c;
      if (!Candidate(du, arc.Length, c)) return true;
      if (c >= dist[arc.To]) {
        dist[arc.To] = c;
        queue.push_back(arc.To);
        if (++appended > cap) return false;
      }
    }
  }
  return false;
}

// Pass 2: the InLink of every reached node, in the order of the last queue entries. A link is
// followed when it is tight; marked: the times pass has listed the tight links of each node
// (tightArcs), else each is worked out again.
void ChooseInLinks(Scratch& s, const DenseWeb& d, bool marked) {
  const std::size_t n = d.NodeCount();
  s.inLink.assign(n, kNone);
  s.inFrom.resize(n);
  s.walk.resize(n);  // each node joins once
  const Arc* arcs = d.Arcs.data();
  const int32_t* firstArc = d.FirstArc.data();
  const int32_t* dist = s.dist.data();
  const int32_t* cand = s.cand.data();
  const Scratch::TightArc* tightArcs = s.tightArcs.data();
  const int32_t* tightOut = s.tightOut.data();
  int32_t* tight = s.tight.data();
  int32_t* inLink = s.inLink.data();
  int32_t* inFrom = s.inFrom.data();
  int32_t* walk = s.walk.data();
  std::size_t joined = 0;
  walk[joined++] = d.Start;
  const auto follow = [&](int32_t u, int32_t a, int32_t to) {
    if (--tight[to] == 0) {
      inLink[to] = a;
      inFrom[to] = u;
      walk[joined++] = to;
    }
  };
  for (std::size_t head = 0; head < joined; ++head) {
    const int32_t u = walk[head];
    if (marked) {
      const Scratch::TightArc* listed = tightArcs + firstArc[u];
      const int32_t count = tightOut[u];
      for (int32_t k = 0; k < count; ++k) follow(u, listed[k].Arc, listed[k].To);
      continue;
    }
    for (int32_t a = firstArc[u]; a < firstArc[u + 1]; ++a) {
      const int32_t to = arcs[a].To;
      if (dist[to] >= 0 && cand[a] == dist[to]) follow(u, a, to);
    }
  }
  s.walk.resize(joined);
}

// True when the time of node lies outside -32768 ... 32767; out then says so.
inline bool Beyond(const Node* node, const char* time, int64_t v, std::optional<TimesLimit>& out) {
  if (v >= -32768 && v <= 32767) return false;
  out = TimesLimit{node->Key, time, v > 32767};
  return true;
}

// The times of every reached node, from "Fn" back, in reverse topological order. Each link
// counts for what it added in pass 1: its candidate less its From node's Distance (its Length,
// when that is whole). So every rounding is the one the labelling made, and a longest path
// keeps its floats at 0 (rounding d - Length again on the way back could take them below 0).
// The length of a node is that of its first link (the one whose Length the Gantt chart's bar
// shows); a node without links takes the length a link made from it would carry. Links to
// nodes that are not reached are passed over: such nodes have no times. A node left without a
// link to a reached node counts as linked straight to "Fn". Lists the tight links of each
// reached node on the way (tightArcs, tightOut). False when a value leaves the 16-bit range;
// limit then says which.
template <bool kList>
bool ComputeTimes(Scratch& s, const DenseWeb& d, std::optional<TimesLimit>& limit) {
  s.times.resize(d.NodeCount());
  if constexpr (kList) {
    s.tightArcs.resize(d.Arcs.size());
    s.tightOut.resize(d.NodeCount());
  }
  const int32_t finish = d.Finish;
  const int32_t end = s.dist[finish];
  const Arc* arcs = d.Arcs.data();
  const int32_t* firstArc = d.FirstArc.data();
  const int32_t* dist = s.dist.data();
  const int32_t* cand = s.cand.data();
  Scratch::TightArc* tightArcs = s.tightArcs.data();
  int32_t* tightOut = s.tightOut.data();
  TaskTimes* times = s.times.data();
  bool inRange = true;
  InOrder(s, d, true, [&](int32_t u) {
    const int32_t es = dist[u];
    if (es < 0 || !inRange) {
      times[u].EarlyStart = -1;  // read by the nodes before it
      if constexpr (kList) tightOut[u] = 0;
      return;
    }
    const int32_t first = firstArc[u], last = firstArc[u + 1];
    int32_t ef = first < last ? cand[first] : 0;
    // Every value here lies well inside 32 bits: 16-bit times and candidates.
    int32_t lateMin = INT32_MAX, freeMin = INT32_MAX, listed = 0;
    bool linked = false;
    for (int32_t a = first; a < last; ++a) {
      const int32_t c = cand[a];
      const int32_t target = arcs[a].To;
      const TaskTimes& to = times[target];
      const bool reached = to.EarlyStart >= 0;
      if constexpr (kList) {
        tightArcs[first + listed] = Scratch::TightArc{a, target};
        listed += static_cast<int32_t>(reached && c == to.EarlyStart);
      }
      linked |= reached;
      lateMin = std::min(lateMin, reached ? to.LateStart - (c - es) : INT32_MAX);
      freeMin = std::min(freeMin, reached ? to.EarlyStart - c : INT32_MAX);
    }
    if constexpr (kList) tightOut[u] = listed;
    int64_t ls = lateMin, ff = freeMin;
    const Node* node = d.Nodes[u];
    if (first == last) {
      const int64_t finished = int64_t{es} + LinkLengthOf(node->Length);
      if (Beyond(node, "early finish", finished, limit)) {
        inRange = false;
        return;
      }
      ef = static_cast<int32_t>(finished);
    }
    const int32_t len = ef - es;
    if (!linked) {
      ls = end - len;
      ff = end - ef;
    }
    if (u == finish) ls = end;
    if (ls < -32768 || ls > 32767 || ff < -32768 || ff > 32767 || ls + len < -32768 ||
        ls + len > 32767 || ls - es < -32768 || ls - es > 32767) {
      if (Beyond(node, "late start", ls, limit) || Beyond(node, "free float", ff, limit) ||
          Beyond(node, "late finish", ls + len, limit) ||
          Beyond(node, "total float", ls - es, limit)) {
        inRange = false;
        return;
      }
    }
    const auto late = static_cast<int32_t>(ls);
    times[u] = TaskTimes{static_cast<int16_t>(es),         static_cast<int16_t>(ef),
                         static_cast<int16_t>(late),       static_cast<int16_t>(late + len),
                         static_cast<int16_t>(late - es), static_cast<int16_t>(ff)};
  });
  return inRange;
}

// Hands what the run found to the web: Distance and InLink of every node, Times of the reached
// ones when timed, and, when marked, the InTree links (the InLinks) and the Critical ones
// (walking back from "Fn" along the InLinks).
void Keep(Scratch& s, Web& web, bool timed, bool mark) {
  const DenseWeb& d = web.Dense;
  AnalysisOutputs& out = web.Analysed;
  const std::size_t n = d.NodeCount();
  s.marks.assign(d.Links.size(), 0);
  if (mark) {
    const int32_t* inLink = s.inLink.data();
    for (std::size_t i = 0; i < n; ++i) {
      if (inLink[i] != kNone) s.marks[inLink[i]] = AnalysisOutputs::kInTree;
    }
    for (int32_t i = d.Finish; i != d.Start && s.inLink[i] != kNone; i = s.inFrom[i]) {
      s.marks[s.inLink[i]] |= AnalysisOutputs::kCritical;
    }
  }
  out.Timed = timed;
  out.Of = d.Made;
  out.Valid = true;
}

// Lends the web's outputs to the scratch for one run, and takes them back at its end.
class Lent {
 public:
  Lent(Scratch& s, AnalysisOutputs& out) : s_(s), out_(out) { Swap(); }
  ~Lent() { Swap(); }
  Lent(const Lent&) = delete;
  Lent& operator=(const Lent&) = delete;

 private:
  void Swap() {
    s_.dist.swap(out_.Distance);
    s_.inLink.swap(out_.InArc);
    s_.times.swap(out_.Times);
    s_.marks.swap(out_.Marks);
  }
  Scratch& s_;
  AnalysisOutputs& out_;
};


}  // namespace

void ResetAnalysis(Web& web) { web.Analysed.Valid = false; }

AnalysisResult AnalyseDense(Web& web, std::optional<TimesLimit>* untimed) {
  if (untimed != nullptr) untimed->reset();
  ResetAnalysis(web);
  const DenseWeb& dense = web.Dense;
  if (dense.Start < 0 || dense.Finish < 0) return AnalysisResult::Unreachable;
  Scratch s;
  const Lent lent(s, web.Analysed);
  // Pass 1 tries to choose the InLinks where the last analysis of the web could, and now and
  // then where it could not (an edit may have taken away the equal candidates).
  AnalysisOutputs& out = web.Analysed;
  const bool choose = out.Chose || ++out.SinceChoosing % 8 == 0;
  const Pass pass = Label(s, dense, choose);
  if (choose) {
    out.Chose = s.chosen;
    out.SinceChoosing = 0;
  }
  if (pass == Pass::TooLong || (pass == Pass::Doubtful && ReplayFindsTooLong(s, dense))) {
    return AnalysisResult::TooLong;
  }
  const bool done = s.dist[dense.Finish] >= 0;
  std::optional<TimesLimit> limit;
  // Pass 1 chose the InLinks, or the times pass lists the tight links for pass 2.
  const bool timed = done && (s.chosen ? ComputeTimes<false>(s, dense, limit)
                                       : ComputeTimes<true>(s, dense, limit));
  if (!s.chosen) ChooseInLinks(s, dense, timed);
  assert(!done || s.inLink[dense.Finish] != kNone || dense.Finish == dense.Start);
  if (untimed != nullptr) *untimed = std::move(limit);
  Keep(s, web, timed, done);
  return done ? AnalysisResult::Done : AnalysisResult::Unreachable;
}

AnalysisResult AnalyseWeb(Web& web, std::optional<TimesLimit>* untimed) {
  web.Dense.Make(web);
  return AnalyseDense(web, untimed);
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
