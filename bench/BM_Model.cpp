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

// The loop test of AddLink walks everything reachable from the To node: from the first task
// back to the task at the end of a long path, refused as a loop.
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

// A node with 50 links given a key of 32,767 dashes: the re-key check looks at every link's
// new key, each as long as the key. Only the change to the long key is timed; the way back
// is not.
void BM_UpdateNodeDashedKey(benchmark::State& state) {
  BenchWeb bw(kWindowWidth, kWindowHeight);
  bw.editor.InsertNode(0, 0, "hub", 1);
  const NodePtr hub = bw.web.NodeTable.Item("hub");
  for (int i = 1; i <= 50; ++i) {
    const std::string key = std::to_string(i);
    bw.editor.InsertNode(0, 0, key, 1);
    const NodePtr other = bw.web.NodeTable.Item(key);
    if (i % 2) {
      bw.editor.AddLink(hub, other, 1);
    } else {
      bw.editor.AddLink(other, hub, 1);
    }
  }
  bw.Rebuild();
  const std::string dashes(kMaxKeyLength, '-');
  bool refused = false;
  for (auto _ : state) {
    refused = bw.editor.UpdateNode(hub, dashes, 1).has_value() || refused;
    state.PauseTiming();
    refused = bw.editor.UpdateNode(hub, "hub", 1).has_value() || refused;
    state.ResumeTiming();
  }
  if (refused) state.SkipWithError("a change was refused");
  Count(state, bw.web);
}

BENCHMARK_CAPTURE(BM_AddDummyNodes, random32k, "random32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddDummyNodes, ladder10k, "ladder10k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UpdateNodeReKey, random32k, "random32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddLinkLoopTest, ladder10k, "ladder10k")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateNodeDashedKey)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnel::bench
