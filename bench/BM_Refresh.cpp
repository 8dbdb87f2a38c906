// One refresh after an edit, as the window makes it at the end of the press that chose a
// command: the edit changes the web, so the refresh rebuilds "St" and "Fn" and draws the edit
// view on the Qt surface (1920 x 1080 pixels at 96 dpi), picture included.
#include <memory>

#include <QSize>

#include <benchmark/benchmark.h>

#include "BenchWebs.h"
#include "app/Refresh.h"
#include "ui/QtSurface.h"

namespace tarnel::bench {
namespace {

void BM_EditRefresh(benchmark::State& state, const char* name) {
  const std::unique_ptr<BenchWeb> bw = MakeBenchWeb(name);
  QtSurface surface;
  surface.SetSize(QSize(1920, 1080), 1, 96, 96);
  // The edit: a task's length changes back and forth, which its links take over.
  const NodePtr task = bw->web.NodeTable.Items().front();
  const float lengths[2] = {task->Length, task->Length + 1};
  int turn = 0;
  bool failureShown = false;
  const auto editAndRefresh = [&] {
    bw->editor.UpdateNode(task, task->Key, lengths[turn ^= 1]);
    RefreshDisplay(surface, bw->frame, bw->prompts, bw->editor, Mode::Edit,
                   AnalysisView::CriticalPath, bw->state, failureShown);
    benchmark::DoNotOptimize(surface.Image().constBits());
  };
  editAndRefresh();
  for (auto _ : state) editAndRefresh();
  if (!bw->prompts.Messages.empty()) state.SkipWithError("the refresh showed a message");
  state.counters["nodes"] = static_cast<double>(bw->web.NodeTable.Count());
  state.counters["links"] = static_cast<double>(bw->web.LinkTable.Count());
}

BENCHMARK_CAPTURE(BM_EditRefresh, visible2000, "visible2000")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnel::bench
