// The heap that a web holds: random32k read from its file, "St" and "Fn" rebuilt and analysed,
// as the window holds it after Open in Analyse Mode. The counters give the bytes per task that
// each stage adds (glibc's count of allocated bytes over all arenas, mmapped blocks included).
// Each opening runs on a thread of its own, so that the scratch that the analysis keeps between
// runs (one per thread) is made anew and counted. order_bytes: the part of it that the loop test's
// Order holds.
#include <malloc.h>

#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "BenchWebs.h"
#include "analysis/Analysis.h"
#include "files/WebFile.h"

namespace tarnel::bench {
namespace {

std::size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

void BM_WebMemory(benchmark::State& state, const char* name) {
  std::string bytes;
  std::size_t tasks = 0;
  {
    const std::unique_ptr<BenchWeb> made = MakeBenchWeb(name);
    bytes = WriteWebDocument(made->web, kWindowHeight, kWindowWidth);
    tasks = made->web.NodeTable.Count() - 2;
  }
  // Signed: a stage may give back more than it takes.
  long long read = 0, rebuilt = 0, analysed = 0, order = 0;
  bool failed = false;
  const auto open = [&] {
    const std::size_t before = HeapInUse();
    auto bw = std::make_unique<BenchWeb>(kWindowWidth, kWindowHeight);
    const ReadOutcome r = ReadWebBytes(bytes, "web.xml", bw->editor);
    const std::size_t afterRead = HeapInUse();
    bw->Rebuild();
    const std::size_t afterRebuild = HeapInUse();
    const AnalysisResult a = AnalyseWeb(bw->web);
    const std::size_t afterAnalysis = HeapInUse();
    failed = failed || !r.Ok || a != AnalysisResult::Done;
    const auto grew = [](std::size_t from, std::size_t to) {
      return static_cast<long long>(to) - static_cast<long long>(from);
    };
    read = grew(before, afterRead);
    rebuilt = grew(afterRead, afterRebuild);
    analysed = grew(afterRebuild, afterAnalysis);
    // Of all that, what the loop test's Order holds.
    bw->web.Order.Clear();
    order = grew(HeapInUse(), afterAnalysis);
    state.PauseTiming();
    bw.reset();
    state.ResumeTiming();
  };
  for (auto _ : state) std::thread(open).join();
  if (failed) state.SkipWithError("the web was not opened");
  const auto perTask = [&](long long b) {
    return static_cast<double>(b) / static_cast<double>(tasks);
  };
  state.counters["bytes_per_task"] = perTask(read + rebuilt + analysed);
  state.counters["read_bytes"] = perTask(read);
  state.counters["rebuild_bytes"] = perTask(rebuilt);
  state.counters["analysis_bytes"] = perTask(analysed);
  state.counters["order_bytes"] = perTask(order);
}

BENCHMARK_CAPTURE(BM_WebMemory, random32k, "random32k")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tarnel::bench
