// The web model's operations on the large webs: the rebuild of "St" and "Fn" (which follows
// every change) and the editing operations whose cost grows with the web. Each timed call
// leaves the web as it found it.
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchWebs.h"

namespace tarnel::bench {
namespace {

BenchWeb& ModelWeb(const std::string& name) {
  static std::map<std::string, std::unique_ptr<BenchWeb>> webs;
  std::unique_ptr<BenchWeb>& bw = webs[name];
  if (!bw) bw = MakeBenchWeb(name);
  return *bw;
}

void Count(benchmark::State& state, const Web& web) {
  state.counters["nodes"] = static_cast<double>(web.NodeTable.Count());
  state.counters["links"] = static_cast<double>(web.LinkTable.Count());
}

void BM_AddDummyNodes(benchmark::State& state, const char* name) {
  BenchWeb& bw = ModelWeb(name);
  const std::size_t links = bw.web.LinkTable.Count();
  for (auto _ : state) bw.Rebuild();
  if (bw.web.LinkTable.Count() != links) state.SkipWithError("the rebuild changed the web");
  Count(state, bw.web);
}

// A change of key re-keys every link of the node; the node changes back each second call.
void BM_UpdateNodeReKey(benchmark::State& state, const char* name) {
  BenchWeb& bw = ModelWeb(name);
  const NodePtr nd = bw.web.NodeTable.Items()[bw.web.NodeTable.Count() / 2];
  const std::string key = nd->Key, other = nd->Key + "x";
  const float length = nd->Length;
  bool renamed = false;
  bool refused = false;
  for (auto _ : state) {
    refused = bw.editor.UpdateNode(nd, renamed ? key : other, length).has_value() || refused;
    renamed = !renamed;
  }
  if (renamed) bw.editor.UpdateNode(nd, key, length);
  if (refused) state.SkipWithError("a change was refused");
  Count(state, bw.web);
}

// The loop test of AddLink on a link from the task at the end of a long path back to the first
// task, refused as a loop: the web's Order finds the path as the run that both lie on.
void BM_AddLinkLoopTest(benchmark::State& state, const char* name) {
  BenchWeb& bw = ModelWeb(name);
  NodePtr first = bw.web.StartNode()->Links.Items().front()->Nd2, last = first;
  while (last->Links.Count() > 0 && last->Links.Items().front()->Nd2 != bw.web.FinishNode())
    last = last->Links.Items().front()->Nd2;
  for (auto _ : state) benchmark::DoNotOptimize(bw.editor.AddLink(last, first, 1));
  if (first == last || bw.editor.AddLink(last, first, 1) != LinkResult::Loop)
    state.SkipWithError("no loop to refuse");
  Count(state, bw.web);
}

BENCHMARK_CAPTURE(BM_AddDummyNodes, random32k, "random32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddDummyNodes, ladder10k, "ladder10k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UpdateNodeReKey, random32k, "random32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddLinkLoopTest, ladder10k, "ladder10k")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnel::bench
