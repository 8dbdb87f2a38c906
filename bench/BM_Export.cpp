// Export Picture: a view of the largest bench web planned on its canvas, drawn whole and made
// into a PNG image, an SVG drawing or a PDF document in memory, as the command does before it
// saves the bytes. The web is built outside the timed loop.
//
// BM_DrawPicture: the calls of a picture alone, on a surface that draws nothing, without and
// with a progress that is told every few thousand calls and always goes on: what telling the
// progress adds to every picture, whatever surface it is drawn on.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchWebs.h"
#include "analysis/Analysis.h"
#include "display/ViewPicture.h"
#include "model/Progress.h"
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

// Takes every call and draws nothing; every text measures 300 x 180 twips.
class NullSurface : public Surface {
 public:
  void Clear() override {}
  void DrawLine(float, float, float, float) override {}
  void DrawCircle(float, float, float) override {}
  TextSize MeasureText(const std::string&) override { return TextSize{300, 180}; }
  void PrintText(float, float, const std::string&) override {}
  void FillPixelRect(int, int, int, int) override {}
  double TwipsToPixelsX(float twips) const override { return twips / 15.0; }
  double TwipsToPixelsY(float twips) const override { return twips / 15.0; }
};

void BM_DrawPicture(benchmark::State& state, const char* name, PictureView view,
                    bool withProgress) {
  const std::unique_ptr<BenchWeb> bw = MakeBenchWeb(name);
  AnalyseWeb(bw->web);
  const ViewPicture picture(bw->web, view,
                            WindowSize{kWindowWidth, kWindowHeight, kClientWidth, kClientHeight});
  NullSurface s;
  const Canvas canvas = picture.Plan(s);
  double reports = 0;
  const Progress progress = [&reports](double) {
    ++reports;
    return true;
  };
  for (auto _ : state) {
    benchmark::DoNotOptimize(picture.Draw(s, canvas, withProgress ? progress : Progress{}));
  }
  state.counters["reports"] = reports / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(BM_ExportSvg, random32k, "random32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportPng, random32k, "random32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportPdf, random32k, "random32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportGanttPng, random32k, "random32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawPicture, edit_random32k, "random32k", PictureView::Edit, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawPicture, edit_random32k_progress, "random32k", PictureView::Edit, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawPicture, gantt_random32k, "random32k", PictureView::Gantt, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawPicture, gantt_random32k_progress, "random32k", PictureView::Gantt, true)
    ->Unit(benchmark::kMillisecond);

}  // namespace tarnel::bench
