// Export Picture as an SVG drawing: the edit view of the largest bench web planned on its
// canvas, drawn whole by the painter surface and made into the file's bytes in memory, as the
// command does before it saves them. The web is built outside the timed loop.
#include <memory>

#include <benchmark/benchmark.h>

#include "BenchWebs.h"
#include "display/ViewPicture.h"
#include "ui/QtPictureOutput.h"

namespace tarnel::bench {
namespace {

// The client area at start-up: the outer size less the frame, caption and menu bar.
constexpr float kClientWidth = 8025;
constexpr float kClientHeight = 6510;

void BM_ExportSvg(benchmark::State& state, const char* name) {
  const std::unique_ptr<BenchWeb> bw = MakeBenchWeb(name);
  const ViewPicture picture(bw->web, PictureView::Edit,
                            WindowSize{kWindowWidth, kWindowHeight, kClientWidth, kClientHeight});
  double bytes = 0;
  for (auto _ : state) {
    const MadePicture made = MakeSvg(picture, ScreenDensity{});
    if (!made.Ok) {
      state.SkipWithError(made.Reason.c_str());
      break;
    }
    bytes = static_cast<double>(made.Bytes.size());
    benchmark::DoNotOptimize(made.Bytes.data());
  }
  state.counters["nodes"] = static_cast<double>(bw->web.NodeTable.Count());
  state.counters["svg_MB"] = bytes / 1e6;
}

}  // namespace

BENCHMARK_CAPTURE(BM_ExportSvg, random32k, "random32k")->Unit(benchmark::kMillisecond);

}  // namespace tarnel::bench
