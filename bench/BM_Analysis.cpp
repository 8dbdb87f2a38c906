// The analysis against its nearest well-kept peer, Boost Graph, on the same webs.
//
// BM_PeerBoostCsrFromWeb is the fair pair of BM_AnalyseWeb: every iteration starts from the
// web's tables, as a program using Boost over this web would: it numbers the nodes (a hash map
// from node to vertex), builds the compressed sparse row graph and its reverse, runs
// dag_shortest_paths forward from "St" for the longest paths and backward from "Fn" for the
// late starts, then works out the finishes and floats and walks the critical path back.
// BM_PeerBoostDagLongest keeps its graph between iterations and times only the forward DAG
// pass: a warm reference, not a pair.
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

BenchWeb& SharedWeb(const std::string& name) {
  static std::map<std::string, std::unique_ptr<BenchWeb>> webs;
  std::unique_ptr<BenchWeb>& bw = webs[name];
  if (!bw) bw = MakeBenchWeb(name);
  return *bw;
}

void BM_AnalyseWeb(benchmark::State& state, const char* name) {
  Web& web = SharedWeb(name).web;
  for (auto _ : state) {
    benchmark::DoNotOptimize(AnalyseWeb(web));
  }
  if (AnalyseWeb(web) != AnalysisResult::Done || !web.FinishNode()->Times) {
    state.SkipWithError("the analysis did not finish");
  }
  state.counters["nodes"] = static_cast<double>(web.NodeTable.Count());
  state.counters["links"] = static_cast<double>(web.LinkTable.Count());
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
  if (-dist[index.at(web.FinishNode().get())] != web.FinishNode()->Distance) {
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

void PeerAnalyse(const Web& web, PeerSchedule& out) {
  constexpr float kNever = std::numeric_limits<float>::max();
  std::unordered_map<const Node*, CsrVertex> index;
  index.reserve(web.NodeTable.Count());
  web.NodeTable.ForEach([&](const NodePtr& n) { index.emplace(n.get(), index.size()); });
  const std::size_t n = index.size();
  // One edge per link, in LinkTable order (walking the one table is faster than walking each
  // node's Links); the graphs sort them.
  std::vector<std::pair<CsrVertex, CsrVertex>> edges, reversed;
  std::vector<float> lengths;
  edges.reserve(web.LinkTable.Count());
  lengths.reserve(web.LinkTable.Count());
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    edges.emplace_back(index.find(l->Nd1.get())->second, index.find(l->Nd2.get())->second);
    lengths.push_back(l->Length);
  });
  const Csr g(boost::edges_are_unsorted_multi_pass, edges.begin(), edges.end(), lengths.begin(), n);
  reversed.reserve(edges.size());
  for (const auto& [u, v] : edges) reversed.emplace_back(v, u);
  const Csr r(boost::edges_are_unsorted_multi_pass, reversed.begin(), reversed.end(),
              lengths.begin(), n);

  const CsrVertex start = index.at(web.StartNode().get());
  out.finish = index.at(web.FinishNode().get());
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

void BM_PeerBoostCsrFromWeb(benchmark::State& state, const char* name) {
  Web& web = SharedWeb(name).web;
  PeerSchedule schedule;
  for (auto _ : state) {
    PeerAnalyse(web, schedule);
    benchmark::DoNotOptimize(schedule.freeFloat.data());
  }
  // The same lengths and floats as the analysis, node by node.
  AnalyseWeb(web);
  bool same = true;
  CsrVertex v = 0;
  web.NodeTable.ForEach([&](const NodePtr& nd) {
    const std::optional<TaskTimes>& t = nd->Times;
    same = same && t && schedule.early[v] == t->EarlyStart && schedule.late[v] == t->LateStart &&
           schedule.totalFloat[v] == t->TotalFloat && schedule.freeFloat[v] == t->FreeFloat &&
           schedule.earlyFinish[v] == t->EarlyFinish && schedule.lateFinish[v] == t->LateFinish;
    ++v;
  });
  if (!same) state.SkipWithError("the peer found other times");
}

// Each pair side by side, so that both halves see the machine in the same state.
BENCHMARK_CAPTURE(BM_AnalyseWeb, random32k, "random32k")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PeerBoostCsrFromWeb, random32k, "random32k")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AnalyseWeb, grid181, "grid181")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PeerBoostCsrFromWeb, grid181, "grid181")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AnalyseWeb, ladder10k, "ladder10k")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PeerBoostCsrFromWeb, ladder10k, "ladder10k")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PeerBoostDagLongest, random32k, "random32k")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PeerBoostDagLongest, grid181, "grid181")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PeerBoostDagLongest, ladder10k, "ladder10k")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarnel::bench
