// The views on the Qt surface at 1920 x 1080 pixels (96 dpi: a window of 28800 x 16200 twips),
// offscreen, against a plain QPainter paint of the same circles, keys and links. Webs are built
// and analysed outside the timed loops, and each case draws once before timing, so the figures
// are those of every refresh after the first (which also measures every key once); every
// iteration draws the whole view and finishes the picture, as a refresh does before the window
// shows it.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QSize>
#include <QString>

#include <benchmark/benchmark.h>

#include "BenchWebs.h"
#include "analysis/Analysis.h"
#include "display/Views.h"
#include "ui/QtSurface.h"

namespace tarnel::bench {
namespace {

constexpr int kPixelsWide = 1920;
constexpr int kPixelsHigh = 1080;
constexpr float kTwipsWide = kPixelsWide * 15.0f;
constexpr float kTwipsHigh = kPixelsHigh * 15.0f;

BenchWeb& AnalysedWeb(const std::string& name) {
  static std::map<std::string, std::unique_ptr<BenchWeb>> webs;
  std::unique_ptr<BenchWeb>& bw = webs[name];
  if (!bw) {
    bw = MakeBenchWeb(name);
    AnalyseWeb(bw->web);
  }
  return *bw;
}

QtSurface& FullHdSurface() {
  static QtSurface surface;
  static bool sized = false;
  if (!sized) {
    surface.SetSize(QSize(kPixelsWide, kPixelsHigh), 1, 96, 96);
    sized = true;
  }
  return surface;
}

// Times the calls of a view (collect) and the drawing of the picture (flush) apart.
class PhaseClock {
 public:
  template <typename Calls>
  void Run(QtSurface& s, Calls calls) {
    const auto t0 = std::chrono::steady_clock::now();
    calls();
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(s.Image().constBits());
    const auto t2 = std::chrono::steady_clock::now();
    calls_ += std::chrono::duration<double, std::milli>(t1 - t0).count();
    picture_ += std::chrono::duration<double, std::milli>(t2 - t1).count();
    ++runs_;
  }
  void Report(benchmark::State& state) const {
    state.counters["calls_ms"] = calls_ / runs_;
    state.counters["picture_ms"] = picture_ / runs_;
  }

 private:
  double calls_ = 0;
  double picture_ = 0;
  int runs_ = 0;
};

void Counters(benchmark::State& state, const Web& web) {
  state.counters["nodes"] = static_cast<double>(web.NodeTable.Count());
  state.counters["links"] = static_cast<double>(web.LinkTable.Count());
}

// Times view(surface, web) on the full-HD surface: once before timing, then once an
// iteration, each finished by the picture.
template <typename View>
const Web& TimeView(benchmark::State& state, const char* name, View view) {
  const Web& web = AnalysedWeb(name).web;
  QtSurface& s = FullHdSurface();
  PhaseClock clock;
  const auto draw = [&] { clock.Run(s, [&] { view(s, web); }); };
  draw();
  for (auto _ : state) draw();
  Counters(state, web);
  clock.Report(state);
  return web;
}

void BM_DrawEditWeb(benchmark::State& state, const char* name) {
  TimeView(state, name, [](QtSurface& s, const Web& web) {
    DrawEditWeb(s, kTwipsWide, kTwipsHigh, web, nullptr, nullptr);
  });
}

void BM_DrawCriticalTree(benchmark::State& state, const char* name) {
  TimeView(state, name, [](QtSurface& s, const Web& web) {
    s.Clear();
    DrawCriticalTree(s, web);
  });
}

void BM_DrawGantt(benchmark::State& state, const char* name) {
  const Web& web = TimeView(state, name, [](QtSurface& s, const Web& w) {
    s.Clear();
    DrawGantt(s, kTwipsWide, kTwipsHigh, w);
  });
  state.counters["F"] = web.FinishNode()->Distance;
}

// What a straightforward widget does: one QPainter, drawLine for every link, drawEllipse and
// drawText at a point for every node, nothing else. The keys are made QStrings beforehand.
void BM_PeerNaivePaint(benchmark::State& state, const char* name) {
  const Web& web = AnalysedWeb(name).web;
  constexpr double kScale = 96.0 / 1440;
  struct Line {
    QPointF a, b;
  };
  struct Disc {
    QPointF centre;
    QString key;
  };
  std::vector<Line> lines;
  std::vector<Disc> discs;
  web.LinkTable.ForEach([&](const LinkPtr& L) {
    lines.push_back({QPointF(L->Nd1->X * kScale, L->Nd1->Y * kScale),
                     QPointF(L->Nd2->X * kScale, L->Nd2->Y * kScale)});
  });
  web.NodeTable.ForEach([&](const NodePtr& N) {
    discs.push_back({QPointF(N->X * kScale, N->Y * kScale), QString::fromStdString(N->Key)});
  });
  QImage image(kPixelsWide, kPixelsHigh, QImage::Format_ARGB32_Premultiplied);
  QFont font(QStringLiteral("Verdana"));
  font.setPointSizeF(6.75);
  const double radius = 160 * kScale;
  const auto paint = [&] {
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    for (const Line& l : lines) p.drawLine(l.a, l.b);
    p.setBrush(Qt::white);
    for (const Disc& d : discs) {
      p.drawEllipse(d.centre, radius, radius);
      p.drawText(d.centre, d.key);
    }
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  };
  paint();
  for (auto _ : state) paint();
  Counters(state, web);
}

BENCHMARK_CAPTURE(BM_DrawEditWeb, random32k, "random32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawEditWeb, visible2000, "visible2000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawCriticalTree, random32k, "random32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawGantt, random32k, "random32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeerNaivePaint, visible2000, "visible2000")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnel::bench
