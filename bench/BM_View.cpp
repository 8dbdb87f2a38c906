// The window's view of a web larger than the window, on the Qt surface at the size of the
// window's client area at start-up (8025 x 6510 twips, 535 x 434 pixels at 96 dpi), offscreen:
// a step of the scroll at 100 %, through the spatial index that a refresh builds once, picture
// included; and the hit test of a press through the same index. random32k spreads over 8 x 8
// such windows, so the view holds about a sixty-fourth of it.
#include <chrono>
#include <memory>
#include <string>

#include <QSize>

#include <benchmark/benchmark.h>

#include "BenchWebs.h"
#include "analysis/Analysis.h"
#include "display/WebIndex.h"
#include "display/WebView.h"
#include "ui/QtSurface.h"

namespace tarnel::bench {
namespace {

constexpr float kClientWidth = 8025;
constexpr float kClientHeight = 6510;

BenchWeb& Random32k() {
  static std::unique_ptr<BenchWeb> bw;
  if (!bw) {
    bw = MakeRandom32k();
    AnalyseWeb(bw->web);
  }
  return *bw;
}

QtSurface& ClientSurface() {
  static QtSurface surface;
  static bool sized = false;
  if (!sized) {
    surface.SetSize(QSize(535, 434), 1, 96, 96);
    sized = true;
  }
  return surface;
}

// Scrolls through the web as a wheel does, three grid steps a step, down the columns of views
// and back up the next, each step drawn with its picture.
template <typename Draw>
void TimeScroll(benchmark::State& state, Draw draw) {
  BenchWeb& bw = Random32k();
  QtSurface& s = ClientSurface();
  WebIndex index;
  const auto t0 = std::chrono::steady_clock::now();
  index.Build(bw.web, s);
  const double built =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  const Rect canvas = WebCanvas(index.Reach(), kClientWidth, kClientHeight);
  const Rect grid = EditGridArea(canvas, bw.frame.Width(), bw.frame.Height(), kClientWidth,
                                 kClientHeight);
  ViewArea view{ViewTransform{}, kClientWidth, kClientHeight};
  double down = 1500;
  const auto step = [&] {
    ViewTransform next = view.Transform;
    next.Top += down;
    if (next.Top + kClientHeight > canvas.Bottom || next.Top < canvas.Top) {
      down = -down;
      next.Top = view.Transform.Top;
      next.Left += kClientWidth;
      if (next.Left + kClientWidth > canvas.Right) next.Left = canvas.Left;
    }
    view.Transform = ClampedTransform(next, canvas, 1, kClientWidth, kClientHeight);
    draw(s, view, index, grid, bw.web);
    benchmark::DoNotOptimize(s.Image().constBits());
  };
  step();
  for (auto _ : state) step();
  state.counters["index_ms"] = built;
  state.counters["nodes"] = static_cast<double>(bw.web.NodeTable.Count());
  state.counters["links"] = static_cast<double>(bw.web.LinkTable.Count());
}

void BM_ScrollEditWeb(benchmark::State& state) {
  TimeScroll(state, [](QtSurface& s, const ViewArea& view, const WebIndex& index, const Rect& grid,
                       const Web& web) { DrawEditView(s, view, index, grid, web, {}, {}); });
}

void BM_ScrollCriticalTree(benchmark::State& state) {
  TimeScroll(state, [](QtSurface& s, const ViewArea& view, const WebIndex& index, const Rect&,
                       const Web& web) {
    s.Clear();
    DrawCriticalView(s, view, index, web);
  });
}

// A press anywhere on the web: the first task within 160 twips of the point, as the press
// handler asks for it.
void BM_HitTest(benchmark::State& state) {
  BenchWeb& bw = Random32k();
  WebIndex index;
  index.Build(bw.web, ClientSurface());
  const Rect reach = index.Reach();
  uint32_t k = 0;
  int hits = 0;
  for (auto _ : state) {
    // A walk over the grid points of the web, far apart from one press to the next.
    k = k * 1664525u + 1013904223u;
    const float x = 500.0f * static_cast<float>((k >> 8) % 133);
    const float y = 500.0f * static_cast<float>((k >> 20) % 119);
    const NodePtr hit = PressedNode(index, x, y);
    hits += hit != nullptr;
    benchmark::DoNotOptimize(hit.get());
  }
  state.counters["hit_share"] =
      benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
  state.counters["reach_x"] = reach.Right;
}

// The index as a refresh builds it: every node measured and filed, every link along its line.
void BM_BuildIndex(benchmark::State& state) {
  BenchWeb& bw = Random32k();
  WebIndex index;
  for (auto _ : state) index.Build(bw.web, ClientSurface());
}

BENCHMARK(BM_BuildIndex)->Name("BM_BuildIndex/random32k")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollEditWeb)->Name("BM_ScrollEditWeb/random32k")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollCriticalTree)
    ->Name("BM_ScrollCriticalTree/random32k")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitTest)->Name("BM_HitTest/random32k")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnel::bench
