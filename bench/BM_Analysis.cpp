// The analysis against its nearest well-kept peer, Boost Graph's dag_shortest_paths with
// negated weights, on the same webs. Webs and graphs are built outside the timed loops.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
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

void BM_AnalyseWeb(benchmark::State& state, const char* name) {
  Web& web = SharedWeb(name).web;
  for (auto _ : state) {
    benchmark::DoNotOptimize(AnalyseWeb(web));
  }
  // The result is checked in one more run, outside the timed loop.
  if (AnalyseWeb(web) != AnalysisResult::Done) state.SkipWithError("the analysis did not finish");
  state.counters["nodes"] = static_cast<double>(web.NodeTable.Count());
  state.counters["links"] = static_cast<double>(web.LinkTable.Count());
}

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, float>>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

void BM_PeerBoostDagLongest(benchmark::State& state, const char* name) {
  Web& web = SharedWeb(name).web;
  std::unordered_map<const Node*, Vertex> index;
  // The size is read before the insertion, so nodes get 0, 1, 2 and so on, matching the integer
  // vertices of a vecS graph.
  web.NodeTable.ForEach([&](const NodePtr& n) { index.emplace(n.get(), index.size()); });
  Graph g(index.size());
  web.NodeTable.ForEach([&](const NodePtr& n) {
    n->Links.ForEach([&](const LinkPtr& l) {
      // Negating makes the longest path the shortest: lengths 3 and 4 sum to -7, which beats -5.
      // This needs a loop-free web.
      boost::add_edge(index.at(n.get()), index.at(l->Nd2.get()), -l->Length, g);
    });
  });
  const Vertex start = index.at(web.StartNode().get());
  std::vector<float> dist(boost::num_vertices(g));
  std::vector<Vertex> pred(boost::num_vertices(g));
  for (auto _ : state) {
    // Each call resets dist and pred and sorts the vertices again, so no iteration profits from
    // the one before.
    boost::dag_shortest_paths(g, start,
                              boost::distance_map(dist.data()).predecessor_map(pred.data()));
    benchmark::DoNotOptimize(dist.data());
  }
  // Run here so that Distance is filled even when this benchmark runs alone. Exact comparison
  // works because these whole-number sums stay far below 2^24, where float is exact.
  AnalyseWeb(web);
  if (-dist[index.at(web.FinishNode().get())] != web.FinishNode()->Distance) {
    state.SkipWithError("the peer found another length");
  }
}

// The bare word labels the case in the report; the string picks the web.
BENCHMARK_CAPTURE(BM_AnalyseWeb, random32k, "random32k")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AnalyseWeb, grid181, "grid181")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AnalyseWeb, ladder10k, "ladder10k")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PeerBoostDagLongest, random32k, "random32k")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PeerBoostDagLongest, grid181, "grid181")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PeerBoostDagLongest, ladder10k, "ladder10k")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarnel::bench
