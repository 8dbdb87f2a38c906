// Export Picture: a view of the largest bench web planned on its canvas, drawn whole and made
// into a PNG image, an SVG drawing or a PDF document in memory, as the command does before it
// saves the bytes. The web is built outside the timed loop.
#include <memory>

#include <benchmark/benchmark.h>

#include "BenchWebs.h"
#include "analysis/Analysis.h"
#include "display/ViewPicture.h"
#include "ui/QtPictureOutput.h"

namespace tarnel::bench {
namespace {

// The client area at start-up: the outer size less the frame, caption and menu bar.
constexpr float kClientWidth = 8025;
constexpr float kClientHeight = 6510;

// The picture of the view made by make into a file's bytes, each iteration.
template <typename Make>
void ExportCase(benchmark::State& state, const char* name, PictureView view, Make make,
                const char* counter) {
  const std::unique_ptr<BenchWeb> bw = MakeBenchWeb(name);
  if (view != PictureView::Edit) AnalyseWeb(bw->web);
  const ViewPicture picture(bw->web, view,
                            WindowSize{kWindowWidth, kWindowHeight, kClientWidth, kClientHeight});
  double bytes = 0;
  for (auto _ : state) {
    const MadePicture made = make(picture, ScreenDensity{}, Progress{});
    if (!made.Ok) {
      state.SkipWithError(made.Reason.c_str());
      break;
    }
    bytes = static_cast<double>(made.Bytes.size());
    benchmark::DoNotOptimize(made.Bytes.data());
  }
  state.counters["nodes"] = static_cast<double>(bw->web.NodeTable.Count());
  state.counters[counter] = bytes / 1e6;
}

void BM_ExportSvg(benchmark::State& state, const char* name) {
  ExportCase(state, name, PictureView::Edit, MakeSvg, "svg_MB");
}

void BM_ExportPng(benchmark::State& state, const char* name) {
  ExportCase(state, name, PictureView::Edit, MakePng, "png_MB");
}

void BM_ExportPdf(benchmark::State& state, const char* name) {
  ExportCase(state, name, PictureView::Edit, MakePdf, "pdf_MB");
}

void BM_ExportGanttPng(benchmark::State& state, const char* name) {
  ExportCase(state, name, PictureView::Gantt, MakePng, "png_MB");
}

}  // namespace

BENCHMARK_CAPTURE(BM_ExportSvg, random32k, "random32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportPng, random32k, "random32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportPdf, random32k, "random32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportGanttPng, random32k, "random32k")->Unit(benchmark::kMillisecond);

}  // namespace tarnel::bench
