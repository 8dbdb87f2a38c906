// The analysis against its nearest well-kept peer, Boost Graph, on the same webs, and against
// the floor of the work.
//
// BM_AnalyseWeb is the analysis as the refresh runs it after a rebuild of "St" and "Fn": the
// web's dense view made, then the passes over it, every output (Distance, InLink, Times, InTree,
// Critical) forgotten before each iteration, untimed, and written anew. BM_AnalyseWebUnchanged
// analyses the same web again without a change in between, as a resize does.
//
// BM_PeerBoostCsrFromWeb is the fair pair of BM_AnalyseWeb: every iteration starts from the
// web's tables, as a program using Boost over this web would: it numbers the nodes through a
// dense index that each node holds (DenseIndex, the field through which the analysis finds a
// link's ends), builds the compressed sparse row graph and its reverse, runs dag_shortest_paths
// forward from "St" for the longest paths and backward from "Fn" for the late starts, then
// works out the finishes and floats and walks the critical path back.
// BM_PeerBoostCsrHashed numbers the nodes through a hash map from node to vertex made in every
// iteration instead, as a program without such a field would have to.
// BM_PeerBoostDagLongest keeps its graph between iterations and times only the forward DAG
// pass: a warm reference, not a pair.
//
// BM_AnalyseDenseWeb is the analysis over the web's dense view (Web::Dense) made before the loop,
// as a refresh makes it once; BM_DenseWebMake makes the view.
//
// BM_AnalysisFloor is the floor: the web as dense arrays in a topological order (made once,
// untimed), one forward pass for the early starts and one backward pass for the late starts,
// all six times of every node written to dense arrays. No program does less; the program does
// not use it.
#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dag_shortest_paths.hpp>

#include "BenchWebs.h"
#include "analysis/Analysis.h"

namespace tarnel::bench {
namespace {

// Builds a web the first time its name is asked for and keeps it until the program ends, so both
// benchmarks work on the same object. The name must be one MakeBenchWeb knows, since its nullptr
// for others would be dereferenced here.
BenchWeb& SharedWeb(const std::string& name) {
  static std::map<std::string, std::unique_ptr<BenchWeb>> webs;
  std::unique_ptr<BenchWeb>& bw = webs[name];
  if (!bw) bw = MakeBenchWeb(name);
  return *bw;
}

void CheckAnalysis(benchmark::State& state, Web& web) {
  if (AnalyseWeb(web) != AnalysisResult::Done || !web.Times(*web.FinishNode())) {
    state.SkipWithError("the analysis did not finish");
  }
  state.counters["nodes"] = static_cast<double>(web.NodeTable.Count());
  state.counters["links"] = static_cast<double>(web.LinkTable.Count());
}

void BM_AnalyseWeb(benchmark::State& state, const char* name) {
  Web& web = SharedWeb(name).web;
  for (auto _ : state) {
    state.PauseTiming();
    ResetAnalysis(web);
    state.ResumeTiming();
    benchmark::DoNotOptimize(AnalyseWeb(web));
  }
  CheckAnalysis(state, web);
}

// The analysis over the web's dense arrays made once before (as a refresh makes them for all
// that reads them), outputs cleared first; and the making of those arrays alone.
void BM_AnalyseDenseWeb(benchmark::State& state, const char* name) {
  Web& web = SharedWeb(name).web;
  web.Dense.Make(web);
  for (auto _ : state) {
    state.PauseTiming();
    ResetAnalysis(web);
    state.ResumeTiming();
    benchmark::DoNotOptimize(AnalyseDense(web));
  }
  CheckAnalysis(state, web);
}

void BM_DenseWebMake(benchmark::State& state, const char* name) {
  Web& web = SharedWeb(name).web;
  DenseWeb dense;
  for (auto _ : state) {
    dense.Make(web);
    benchmark::DoNotOptimize(dense.Arcs.data());
  }
  if (!dense.Sorted) state.SkipWithError("the web's Order gave no order");
}

void BM_AnalyseWebUnchanged(benchmark::State& state, const char* name) {
  Web& web = SharedWeb(name).web;
  AnalyseWeb(web);
  for (auto _ : state) benchmark::DoNotOptimize(AnalyseWeb(web));
  CheckAnalysis(state, web);
}

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, float>>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

void BM_PeerBoostDagLongest(benchmark::State& state, const char* name) {
  Web& web = SharedWeb(name).web;
  std::unordered_map<const Node*, Vertex> index;
  web.NodeTable.ForEach([&](const NodePtr& n) { index.emplace(n.get(), index.size()); });
  Graph g(index.size());
  web.NodeTable.ForEach([&](const NodePtr& n) {
    n->Links.ForEach([&](const LinkPtr& l) {
      boost::add_edge(index.at(n.get()), index.at(l->Nd2.get()), -l->Length, g);
    });
  });
  const Vertex start = index.at(web.StartNode().get());
  std::vector<float> dist(boost::num_vertices(g));
  std::vector<Vertex> pred(boost::num_vertices(g));
  for (auto _ : state) {
    boost::dag_shortest_paths(g, start,
                              boost::distance_map(dist.data()).predecessor_map(pred.data()));
    benchmark::DoNotOptimize(dist.data());
  }
  AnalyseWeb(web);
  if (-dist[index.at(web.FinishNode().get())] != web.Distance(*web.FinishNode())) {
    state.SkipWithError("the peer found another length");
  }
}

using Csr = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property,
                                               boost::property<boost::edge_weight_t, float>>;
using CsrVertex = boost::graph_traits<Csr>::vertex_descriptor;

// What the peer finds, by vertex.
struct PeerSchedule {
  std::vector<float> early, late, earlyFinish, lateFinish, totalFloat, freeFloat;
  std::vector<CsrVertex> pred;
  std::vector<bool> critical;  // by vertex: its predecessor's edge is on the critical path
  CsrVertex finish = 0;
};

// How the peer numbers the nodes: 0 ... n - 1 in NodeTable order, then finds a link's ends.
struct DenseNumbering {
  std::size_t Number(const Web& web) {
    int32_t v = 0;
    web.NodeTable.ForEach([&](const NodePtr& n) { n->DenseIndex = v++; });
    return static_cast<std::size_t>(v);
  }
  CsrVertex operator()(const Node* n) const { return static_cast<CsrVertex>(n->DenseIndex); }
};
struct HashedNumbering {
  std::unordered_map<const Node*, CsrVertex> index;
  std::size_t Number(const Web& web) {
    index.clear();
    index.reserve(web.NodeTable.Count());
    web.NodeTable.ForEach([&](const NodePtr& n) { index.emplace(n.get(), index.size()); });
    return index.size();
  }
  CsrVertex operator()(const Node* n) const { return index.find(n)->second; }
};

template <typename Numbering>
void PeerAnalyse(const Web& web, PeerSchedule& out) {
  constexpr float kNever = std::numeric_limits<float>::max();
  Numbering vertexOf;
  const std::size_t n = vertexOf.Number(web);
  // One edge per link, in LinkTable order (walking the one table is faster than walking each
  // node's Links); the graphs sort them.
  std::vector<std::pair<CsrVertex, CsrVertex>> edges, reversed;
  std::vector<float> lengths;
  edges.reserve(web.LinkTable.Count());
  lengths.reserve(web.LinkTable.Count());
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    edges.emplace_back(vertexOf(l->Nd1.get()), vertexOf(l->Nd2.get()));
    lengths.push_back(l->Length);
  });
  const Csr g(boost::edges_are_unsorted_multi_pass, edges.begin(), edges.end(), lengths.begin(), n);
  reversed.reserve(edges.size());
  for (const auto& [u, v] : edges) reversed.emplace_back(v, u);
  const Csr r(boost::edges_are_unsorted_multi_pass, reversed.begin(), reversed.end(),
              lengths.begin(), n);

  const CsrVertex start = vertexOf(web.StartNode().get());
  out.finish = vertexOf(web.FinishNode().get());
  out.early.assign(n, 0);
  out.late.assign(n, 0);
  out.pred.assign(n, 0);
  boost::dag_shortest_paths(g, start,
                            boost::distance_map(out.early.data())
                                .predecessor_map(out.pred.data())
                                .distance_compare(std::greater<float>())
                                .distance_inf(-kNever));
  const float length = out.early[out.finish];
  boost::dag_shortest_paths(
      r, out.finish,
      boost::distance_map(out.late.data())
          .distance_zero(length)
          .distance_combine([](float d, float w) { return d == kNever ? kNever : d - w; }));

  const auto weight = boost::get(boost::edge_weight, g);
  out.earlyFinish.assign(n, 0);
  out.lateFinish.assign(n, 0);
  out.totalFloat.assign(n, 0);
  out.freeFloat.assign(n, 0);
  for (CsrVertex u = 0; u < n; ++u) {
    const auto [first, last] = boost::out_edges(u, g);
    const float len = first == last ? 0 : weight[*first];
    out.earlyFinish[u] = out.early[u] + len;
    out.lateFinish[u] = out.late[u] + len;
    out.totalFloat[u] = out.late[u] - out.early[u];
    float free = first == last ? length - out.earlyFinish[u] : kNever;
    for (auto e = first; e != last; ++e) {
      free = std::min(free, out.early[boost::target(*e, g)] - (out.early[u] + weight[*e]));
    }
    out.freeFloat[u] = free;
  }
  out.critical.assign(n, false);
  for (CsrVertex v = out.finish; v != start && out.pred[v] != v; v = out.pred[v]) {
    out.critical[v] = true;
  }
}

template <typename Numbering>
void PeerCase(benchmark::State& state, const char* name) {
  Web& web = SharedWeb(name).web;
  PeerSchedule schedule;
  for (auto _ : state) {
    PeerAnalyse<Numbering>(web, schedule);
    benchmark::DoNotOptimize(schedule.freeFloat.data());
  }
  // The same lengths and floats as the analysis, node by node.
  AnalyseWeb(web);
  bool same = true;
  CsrVertex v = 0;
  web.NodeTable.ForEach([&](const NodePtr& nd) {
    const std::optional<TaskTimes>& t = web.Times(*nd);
    same = same && t && schedule.early[v] == t->EarlyStart && schedule.late[v] == t->LateStart &&
           schedule.totalFloat[v] == t->TotalFloat && schedule.freeFloat[v] == t->FreeFloat &&
           schedule.earlyFinish[v] == t->EarlyFinish && schedule.lateFinish[v] == t->LateFinish;
    ++v;
  });
  if (!same) state.SkipWithError("the peer found other times");
}

void BM_PeerBoostCsrFromWeb(benchmark::State& state, const char* name) {
  PeerCase<DenseNumbering>(state, name);
}
void BM_PeerBoostCsrHashed(benchmark::State& state, const char* name) {
  PeerCase<HashedNumbering>(state, name);
}

// The floor's web: nodes 0 ... n - 1 in a topological order, the links of each node together
// (CSR), forward and backward.
struct FloorWeb {
  std::vector<int32_t> firstOut, outTo, firstIn, inFrom;
  std::vector<float> outLen, inLen;
  std::vector<const Node*> nodes;  // by place
  int32_t start = 0, finish = 0;
};

FloorWeb MakeFloorWeb(const Web& web) {
  std::unordered_map<const Node*, int32_t> index;
  std::vector<const Node*> nodes;
  web.NodeTable.ForEach([&](const NodePtr& n) {
    index.emplace(n.get(), static_cast<int32_t>(nodes.size()));
    nodes.push_back(n.get());
  });
  const std::size_t n = nodes.size();
  std::vector<std::vector<std::pair<int32_t, float>>> out(n);
  std::vector<int32_t> pending(n, 0);
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    out[index.at(l->Nd1.get())].emplace_back(index.at(l->Nd2.get()), l->Length);
    ++pending[index.at(l->Nd2.get())];
  });
  std::vector<int32_t> order, place(n);
  for (std::size_t i = 0; i < n; ++i)
    if (pending[i] == 0) order.push_back(static_cast<int32_t>(i));
  for (std::size_t h = 0; h < order.size(); ++h) {
    place[order[h]] = static_cast<int32_t>(h);
    for (const auto& [to, len] : out[order[h]])
      if (--pending[to] == 0) order.push_back(to);
  }
  FloorWeb f;
  std::vector<std::vector<std::pair<int32_t, float>>> in(n);
  f.firstOut.push_back(0);
  for (const int32_t u : order) {
    f.nodes.push_back(nodes[u]);
    for (const auto& [to, len] : out[u]) {
      f.outTo.push_back(place[to]);
      f.outLen.push_back(len);
      in[place[to]].emplace_back(place[u], len);
    }
    f.firstOut.push_back(static_cast<int32_t>(f.outTo.size()));
  }
  f.firstIn.push_back(0);
  for (const auto& links : in) {
    for (const auto& [from, len] : links) {
      f.inFrom.push_back(from);
      f.inLen.push_back(len);
    }
    f.firstIn.push_back(static_cast<int32_t>(f.inFrom.size()));
  }
  f.start = place[index.at(web.StartNode().get())];
  f.finish = place[index.at(web.FinishNode().get())];
  return f;
}

// round(d + len), half to even, as the analysis counts a candidate.
inline int32_t FloorCandidate(int32_t d, float len) {
  constexpr float kMagic = 12582912.0f;
  return static_cast<int32_t>(((static_cast<float>(d) + len) + kMagic) - kMagic);
}

void BM_AnalysisFloor(benchmark::State& state, const char* name) {
  Web& web = SharedWeb(name).web;
  const FloorWeb f = MakeFloorWeb(web);
  const std::size_t n = f.firstOut.size() - 1;
  std::vector<int32_t> es(n), ef(n), ls(n), lf(n), tf(n), ff(n);
  for (auto _ : state) {
    // Forward: every node takes the largest candidate over its links in.
    for (std::size_t v = 0; v < n; ++v) {
      int32_t best = 0;
      for (int32_t a = f.firstIn[v]; a < f.firstIn[v + 1]; ++a) {
        best = std::max(best, FloorCandidate(es[f.inFrom[a]], f.inLen[a]));
      }
      es[v] = best;
    }
    // Backward: the late start from the links out, then the other times.
    const int32_t end = es[f.finish];
    for (std::size_t v = n; v-- > 0;) {
      const int32_t first = f.firstOut[v], last = f.firstOut[v + 1];
      const int32_t e = es[v];
      const int32_t finish = first == last ? e : FloorCandidate(e, f.outLen[first]);
      int32_t late = first == last ? end - (finish - e) : INT32_MAX;
      int32_t free = first == last ? end - finish : INT32_MAX;
      for (int32_t a = first; a < last; ++a) {
        const int32_t c = FloorCandidate(e, f.outLen[a]);
        late = std::min(late, ls[f.outTo[a]] - (c - e));
        free = std::min(free, es[f.outTo[a]] - c);
      }
      if (static_cast<int32_t>(v) == f.finish) late = end;
      ef[v] = finish;
      ls[v] = late;
      lf[v] = late + (finish - e);
      tf[v] = late - e;
      ff[v] = free;
    }
    benchmark::DoNotOptimize(ff.data());
    benchmark::ClobberMemory();
  }
  AnalyseWeb(web);
  for (std::size_t v = 0; v < n; ++v) {
    const TaskTimes t{static_cast<int16_t>(es[v]), static_cast<int16_t>(ef[v]),
                      static_cast<int16_t>(ls[v]), static_cast<int16_t>(lf[v]),
                      static_cast<int16_t>(tf[v]), static_cast<int16_t>(ff[v])};
    if (web.Times(*f.nodes[v]) != t) {
      state.SkipWithError("the floor found other times");
      break;
    }
  }
}

// Each pair side by side, so that both halves see the machine in the same state.
#define TARNEL_ANALYSIS_CASES(web)                                                           \
  BENCHMARK_CAPTURE(BM_AnalyseWeb, web, #web)->Unit(benchmark::kMicrosecond);                \
  BENCHMARK_CAPTURE(BM_PeerBoostCsrFromWeb, web, #web)->Unit(benchmark::kMicrosecond);       \
  BENCHMARK_CAPTURE(BM_AnalysisFloor, web, #web)->Unit(benchmark::kMicrosecond);             \
  BENCHMARK_CAPTURE(BM_PeerBoostCsrHashed, web, #web)->Unit(benchmark::kMicrosecond);        \
  BENCHMARK_CAPTURE(BM_AnalyseWebUnchanged, web, #web)->Unit(benchmark::kMicrosecond);        \
  BENCHMARK_CAPTURE(BM_AnalyseDenseWeb, web, #web)->Unit(benchmark::kMicrosecond);            \
  BENCHMARK_CAPTURE(BM_DenseWebMake, web, #web)->Unit(benchmark::kMicrosecond)
TARNEL_ANALYSIS_CASES(random32k);
TARNEL_ANALYSIS_CASES(grid181);
TARNEL_ANALYSIS_CASES(ladder10k);
BENCHMARK_CAPTURE(BM_PeerBoostDagLongest, random32k, "random32k")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PeerBoostDagLongest, grid181, "grid181")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PeerBoostDagLongest, ladder10k, "ladder10k")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarnel::bench
