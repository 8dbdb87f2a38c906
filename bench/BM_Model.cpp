// The web model's operations on the large webs: the rebuild of "St" and "Fn" (which follows
// every change) and the editing operations whose cost grows with the web. Each timed call
// leaves the web as it found it.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchWebs.h"
#include "model/EditStep.h"
#include "model/WebState.h"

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

// One edit that changes the links of "St" and "Fn", then the rebuild, as each refresh after an
// edit makes it: a link made from a task that is linked to "Fn" to one that is linked from "St"
// (both lose that link), and taken away again in the next iteration (both get it back, each in
// its place), in turns; also a node added after "St" and "Fn", then deleted. The counters give
// the edits and the rebuilds apart.
void BM_AddDummyNodesAfterEdit(benchmark::State& state, const char* name) {
  BenchWeb& bw = ModelWeb(name);
  const std::vector<NodePtr> nodes = bw.web.NodeTable.Items();
  NodePtr from, to;
  for (std::size_t i = nodes.size() / 2; i < nodes.size() && !(from && to); ++i) {
    const NodePtr& n = nodes[i];
    if (IsReservedKey(n->Key)) continue;
    if (!from && n->Terminator && !n->Initiator) from = n;
    if (!to && n->Initiator && !n->Terminator && n != from) to = n;
  }
  const std::size_t links = bw.web.LinkTable.Count();
  int turn = 0;
  bool refused = false;
  using Clock = std::chrono::steady_clock;
  Clock::duration edits{}, rebuilds{};
  for (auto _ : state) {
    const auto start = Clock::now();
    switch (turn++ % 4) {
      case 0:
        refused = bw.editor.AddLink(from, to, 1) != LinkResult::Added || refused;
        break;
      case 1:
        bw.editor.DeleteLink(from, to);
        break;
      case 2:
        refused = bw.editor.InsertNode(0, 0, "added", 1).has_value() || refused;
        break;
      case 3:
        bw.editor.DeleteNode(bw.web.NodeTable.Item("added"));
        break;
    }
    const auto edited = Clock::now();
    bw.Rebuild();
    edits += edited - start;
    rebuilds += Clock::now() - edited;
  }
  const auto ms = [](Clock::duration d) {
    return benchmark::Counter(std::chrono::duration<double, std::milli>(d).count(),
                              benchmark::Counter::kAvgIterations);
  };
  state.counters["edit_ms"] = ms(edits);
  state.counters["rebuild_ms"] = ms(rebuilds);
  while (turn % 4 != 0) {
    if (turn % 4 == 1) bw.editor.DeleteLink(from, to);
    if (turn % 4 == 3) bw.editor.DeleteNode(bw.web.NodeTable.Item("added"));
    ++turn;
    bw.Rebuild();
  }
  if (refused || !from || !to) state.SkipWithError("an edit was refused");
  if (bw.web.LinkTable.Count() != links) state.SkipWithError("the edits changed the web");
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

// Undo and Redo of one step, each followed by the rebuild that the refresh makes: the time is
// the four of them, and the counters give undo, redo and the rebuilds after them apart, and
// kept_ms what the Undo command adds before each: the web kept (WebState) to be put back whole
// should memory run out halfway. The web is as it was after the step when the run ends.
void UndoRedo(benchmark::State& state, BenchWeb& bw, const EditStep& step) {
  using Clock = std::chrono::steady_clock;
  Clock::duration undo{}, redo{}, rebuild{}, kept{};
  const auto timed = [](Clock::duration& sum, auto&& f) {
    const auto start = Clock::now();
    f();
    sum += Clock::now() - start;
  };
  for (auto _ : state) {
    timed(kept, [&] { benchmark::DoNotOptimize(WebState(bw.web, step)); });
    timed(undo, [&] { Undo(bw.web, step); });
    timed(rebuild, [&] { bw.Rebuild(); });
    timed(redo, [&] { Redo(bw.web, step); });
    timed(rebuild, [&] { bw.Rebuild(); });
  }
  const auto ms = [](Clock::duration d, double per) {
    return benchmark::Counter(std::chrono::duration<double, std::milli>(d).count() / per,
                              benchmark::Counter::kAvgIterations);
  };
  state.counters["undo_ms"] = ms(undo, 1);
  state.counters["redo_ms"] = ms(redo, 1);
  state.counters["rebuild_ms"] = ms(rebuild, 2);
  state.counters["kept_ms"] = ms(kept, 1);
  Count(state, bw.web);
}

// A task linked to 2,000 others, deleted as one step.
void BM_UndoDeleteNode(benchmark::State& state, const char* name) {
  const std::unique_ptr<BenchWeb> bw = MakeBenchWeb(name);  // its own: the hub stays in it
  const NodePtr hub = AddHub(*bw, 0, 0);
  const auto links = static_cast<double>(hub->Links.Count());  // none to "Fn" yet
  bw->Rebuild();
  EditStep step;
  bw->editor.Record(&step);
  bw->editor.DeleteNode(hub);
  bw->editor.Record(nullptr);
  bw->Rebuild();
  const std::size_t count = bw->web.LinkTable.Count();
  UndoRedo(state, *bw, step);
  if (bw->web.NodeTable.Exists("hub") || bw->web.LinkTable.Count() != count)
    state.SkipWithError("the web is not as after the step");
  state.counters["hub_links"] = links;
}

// One task moved as one step.
void BM_UndoMove(benchmark::State& state, const char* name) {
  BenchWeb& bw = ModelWeb(name);
  const NodePtr nd = bw.web.NodeTable.Items()[bw.web.NodeTable.Count() / 2];
  const Point from{nd->X, nd->Y};
  EditStep step;
  bw.editor.Record(&step);
  bw.editor.MoveNode(nd, from.X + 500, from.Y);
  bw.editor.Record(nullptr);
  UndoRedo(state, bw, step);
  Undo(bw.web, step);
  bw.Rebuild();
  if (nd->X != from.X || nd->Y != from.Y) state.SkipWithError("the move was not undone");
}

BENCHMARK_CAPTURE(BM_AddDummyNodes, random32k, "random32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddDummyNodes, ladder10k, "ladder10k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddDummyNodesAfterEdit, random32k, "random32k")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UpdateNodeReKey, random32k, "random32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddLinkLoopTest, ladder10k, "ladder10k")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateNodeDashedKey)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UndoDeleteNode, random32k, "random32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UndoMove, random32k, "random32k")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnel::bench
