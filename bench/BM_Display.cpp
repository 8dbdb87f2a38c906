// The views on the Qt surface at 1920 x 1080 pixels (96 dpi: a window of 28800 x 16200 twips),
// offscreen, against a plain QPainter paint of the same circles, keys and links. Webs are built
// and analysed outside the timed loops, and each case draws once before timing, so the figures
// are those of every refresh after the first (which also measures every key once); every
// iteration draws the whole view and finishes the picture, as a refresh does before the window
// shows it. The long-keys case draws on a surface of its own and also reports its first draw,
// which measures every key.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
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
#include "display/WebIndex.h"
#include "display/WebView.h"
#include "model/Numbers.h"
#include "ui/QtSurface.h"

namespace tarnel::bench {
namespace {

constexpr int kPixelsWide = 1920;
constexpr int kPixelsHigh = 1080;
constexpr float kTwipsWide = kPixelsWide * 15.0f;
constexpr float kTwipsHigh = kPixelsHigh * 15.0f;

// random32k's layout with keys of about 6 KB: 32,765 tasks of lengths 1..9 on random points
// of the 500 grid over 8 x 8 windows and 32,000 links, each to a task at most 64 places later
// in a shuffled order. A key is the task's number and then words, so a key drawn anywhere in
// its row runs across the whole picture.
std::unique_ptr<BenchWeb> MakeLongKeys32k() {
  constexpr int kTasks = 32765;
  constexpr int kLinks = 32000;
  constexpr std::size_t kKeyBytes = 6000;
  auto bw = std::make_unique<BenchWeb>(kWindowWidth, kWindowHeight);
  std::mt19937 engine(1);
  const auto below = [&engine](uint32_t n) { return static_cast<uint32_t>(engine() % n); };
  const auto columns = static_cast<uint32_t>(8 * kWindowWidth / 500);
  const auto rows = static_cast<uint32_t>(8 * kWindowHeight / 500);
  const std::string words = "of the task that takes its time and runs across the window ";
  std::vector<NodePtr> tasks;
  for (int i = 0; i < kTasks; ++i) {
    std::string key = std::to_string(i + 1) + ' ';
    for (std::size_t k = i % words.size(); key.size() < kKeyBytes; k = (k + 1) % words.size()) {
      key += words[k];
    }
    const float x = 500.0f * static_cast<float>(1 + below(columns));
    const float y = 500.0f * static_cast<float>(1 + below(rows));
    bw->editor.InsertNode(x, y, key, static_cast<float>(1 + below(9)));
    tasks.push_back(bw->web.NodeTable.Item(key));
  }
  for (std::size_t i = tasks.size() - 1; i > 0; --i) {
    std::swap(tasks[i], tasks[below(static_cast<uint32_t>(i + 1))]);
  }
  for (int made = 0; made < kLinks;) {
    const uint32_t from = below(kTasks - 1);
    const uint32_t to = std::min<uint32_t>(kTasks - 1, from + 1 + below(64));
    const int32_t length = ToInt32(tasks[from]->Length).value_or(0);
    if (bw->editor.AddLink(tasks[from], tasks[to], length) == LinkResult::Added) ++made;
  }
  bw->Rebuild();
  return bw;
}

BenchWeb& AnalysedWeb(const std::string& name) {
  static std::map<std::string, std::unique_ptr<BenchWeb>> webs;
  std::unique_ptr<BenchWeb>& bw = webs[name];
  if (!bw) {
    bw = name == "longkeys32k" ? MakeLongKeys32k() : MakeBenchWeb(name);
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

// The process's resident memory now.
double ResidentMegabytes() {
  long pages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    long size = 0;
    if (std::fscanf(f, "%ld %ld", &size, &pages) != 2) pages = 0;
    std::fclose(f);
  }
  return static_cast<double>(pages) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Times view(surface, web) on the full-HD surface: once before timing, then once an
// iteration, each finished by the picture. With fresh, on a new full-HD surface instead, whose
// first draw is reported as first_ms, with the process's resident memory before it (web_MB) and
// after it (drawn_MB) and what the surface's measured texts and masks take (texts_MB).
template <typename View>
const Web& TimeView(benchmark::State& state, const char* name, View view, bool fresh = false) {
  const Web& web = AnalysedWeb(name).web;
  std::unique_ptr<QtSurface> own;
  if (fresh) {
    own = std::make_unique<QtSurface>();
    own->SetSize(QSize(kPixelsWide, kPixelsHigh), 1, 96, 96);
  }
  QtSurface& s = fresh ? *own : FullHdSurface();
  PhaseClock clock;
  const auto draw = [&] { clock.Run(s, [&] { view(s, web); }); };
  const double before = ResidentMegabytes();
  const auto t0 = std::chrono::steady_clock::now();
  draw();
  const auto t1 = std::chrono::steady_clock::now();
  if (fresh) {
    state.counters["first_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
    state.counters["web_MB"] = before;
    state.counters["drawn_MB"] = ResidentMegabytes();
    state.counters["texts_MB"] = static_cast<double>(s.TextBytes()) / (1 << 20);
    clock = PhaseClock{};  // the phases of the later draws alone
  }
  for (auto _ : state) draw();
  Counters(state, web);
  clock.Report(state);
  return web;
}

// The edit view as the window draws it: through the view at 100 % from the origin, or, for
// "_fit", at the scale that holds the whole web (Fit Web), from the spatial index that the
// refresh builds once (its time is index_ms, outside the loop).
void BM_DrawEditWeb(benchmark::State& state, const char* name) {
  std::string web = name;
  const bool fit = web.size() > 4 && web.substr(web.size() - 4) == "_fit";
  if (fit) web.resize(web.size() - 4);
  WebIndex index;
  ViewArea view{ViewTransform{}, kTwipsWide, kTwipsHigh};
  Rect grid;
  bool built = false;
  TimeView(
      state, web.c_str(),
      [&](QtSurface& s, const Web& w) {
        if (!built) {
          const auto t0 = std::chrono::steady_clock::now();
          index.Build(w, s);
          state.counters["index_ms"] = std::chrono::duration<double, std::milli>(
                                           std::chrono::steady_clock::now() - t0)
                                           .count();
          const Rect canvas = WebCanvas(index.Reach(), kTwipsWide, kTwipsHigh);
          if (fit) view.Transform = FitTransform(canvas, kTwipsWide, kTwipsHigh);
          grid = EditGridArea(canvas, kTwipsWide, kTwipsHigh, kTwipsWide, kTwipsHigh);
          built = true;
        }
        DrawEditView(s, view, index, grid, w, nullptr, nullptr);
      },
      web == "longkeys32k");
  state.counters["scale"] = view.Transform.Scale;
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
  state.counters["F"] = web.Distance(*web.FinishNode());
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
BENCHMARK_CAPTURE(BM_DrawEditWeb, random32k_fit, "random32k_fit")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawEditWeb, visible2000, "visible2000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawEditWeb, longkeys32k, "longkeys32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawCriticalTree, random32k, "random32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawGantt, random32k, "random32k")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeerNaivePaint, visible2000, "visible2000")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnel::bench
