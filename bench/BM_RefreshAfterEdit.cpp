// The refresh after an edit as the window runs it: random32k read from its file into the real
// main window (offscreen, its client area at the size it has at start-up, 8025 x 6510 twips or
// 535 x 434 pixels; the rows ending in _1920x1080 at 1920 x 1080), a step recorded in Edit
// Mode, then Analyse Mode in the view of the case; every iteration takes the step back (Undo,
// as Ctrl+Z chooses it) or does it again (Redo), in turns, until the window's picture is made
// (the window grabbed: the client area's picture or the Schedule's table painted).
// _critical and _schedule: the step is a task moved by 500 twips; _delete2000: a task linked to
// 2,000 others deleted. BM_DragInAnalyseMode: one move of a drag in Analyse Mode (a left press
// on a task, then moves 500 twips apart), until the picture is made.
#include <fstream>
#include <memory>
#include <string>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "BenchWebs.h"
#include "files/WebFile.h"
#include "support/FakePrompts.h"
#include "ui/frmTarnel.h"

namespace tarnel::bench {
namespace {

enum class Step { Move, DeleteHub };

// The web's file: random32k, with a task "hub" linked to 2,000 others for DeleteHub.
std::string WriteWeb(const QTemporaryDir& folder, Step step) {
  const std::unique_ptr<BenchWeb> bw = MakeRandom32k();
  if (step == Step::DeleteHub) AddHub(*bw, 500, 500);
  const std::string path = folder.filePath("web.xml").toStdString();
  std::ofstream(path, std::ios::binary) << WriteWebDocument(bw->web, kWindowHeight, kWindowWidth);
  return path;
}

struct Window {
  QTemporaryDir folder;
  test::FakePrompts prompts;
  std::unique_ptr<frmTarnel> window;

  void Choose(MenuItem item) { window->Action(item)->trigger(); }
  // The undo and redo keys, as their shortcuts run them.
  void Key(MenuItem item) {
    window->app().Click(item);
    window->client().update();
  }

  // Opened, the client area resized to pixels, the step recorded in Edit Mode, then Analyse
  // Mode in the view.
  bool Open(Step step, MenuItem view, QSize pixels) {
    const std::string path = WriteWeb(folder, step);
    const std::string here = folder.path().toStdString();
    window = std::make_unique<frmTarnel>(here, here, &prompts);
    window->Start();
    window->show();
    QApplication::processEvents();
    prompts.Files.push_back(path);
    Choose(MenuItem::mnuFileOpen);
    window->resize(window->size() + (pixels - window->client().size()));
    QApplication::processEvents();
    Document& doc = window->app().document();
    const NodePtr nd = doc.web().NodeTable.Item(step == Step::Move ? "16384" : "hub");
    if (!nd) return false;
    if (step == Step::Move) {
      doc.Edit("Move Node", [&](Editor& ed) { ed.MoveNode(nd, nd->X + 500, nd->Y); });
    } else {
      doc.Edit("Delete Node", [&](Editor& ed) { ed.DeleteNode(nd); });
    }
    window->app().RefreshDisplay();
    prompts.Answers.push_back(Answer::Yes);  // Analyse Mode saves a modified web first
    Choose(MenuItem::mnuModeAnalyse);
    if (view != MenuItem::mnuAnalyseCriticalTree) Choose(view);
    QApplication::processEvents();
    return prompts.Texts().empty() && window->app().mode() == Mode::Analyse;
  }
};

void Sizes(benchmark::State& state, const Window& w) {
  state.counters["client_px_wide"] = w.window->client().width();
  state.counters["client_px_high"] = w.window->client().height();
}

// pixels: the client area's size.
void RefreshAfterEdit(benchmark::State& state, Step step, MenuItem view, QSize pixels) {
  Window w;
  if (!w.Open(step, view, pixels)) {
    state.SkipWithError("the window did not open the web and go to Analyse Mode");
    return;
  }
  bool undo = true;
  const Web& web = w.window->app().document().web();
  bool changed = true;
  for (auto _ : state) {
    w.Key(undo ? MenuItem::mnuEditUndo : MenuItem::mnuEditRedo);
    undo = !undo;
    benchmark::DoNotOptimize(w.window->grab());
    changed = changed && w.window->app().document().history().CanRedo() != undo;
  }
  if (!changed) state.SkipWithError("the step was not undone and redone");
  if (!w.prompts.Texts().empty()) state.SkipWithError("the window showed a message");
  state.counters["nodes"] = static_cast<double>(web.NodeTable.Count());
  Sizes(state, w);
}

void BM_RefreshAfterEditCritical(benchmark::State& state, QSize pixels) {
  RefreshAfterEdit(state, Step::Move, MenuItem::mnuAnalyseCriticalTree, pixels);
}
void BM_RefreshAfterEditSchedule(benchmark::State& state, QSize pixels) {
  RefreshAfterEdit(state, Step::Move, MenuItem::mnuAnalyseSchedule, pixels);
}
void BM_RefreshAfterEditDelete(benchmark::State& state, QSize pixels) {
  RefreshAfterEdit(state, Step::DeleteHub, MenuItem::mnuAnalyseCriticalTree, pixels);
}

// One move of a drag in Analyse Mode in the critical path view: a left press on a task inside
// the client area (clear of its edges, which scroll), then moves 500 twips to the right and
// back, each until the picture is made.
void BM_DragInAnalyseMode(benchmark::State& state, QSize pixels) {
  Window w;
  if (!w.Open(Step::Move, MenuItem::mnuAnalyseCriticalTree, pixels)) {
    state.SkipWithError("the window did not open the web and go to Analyse Mode");
    return;
  }
  Session& app = w.window->app();
  const Web& web = app.document().web();
  const float right = static_cast<float>(w.window->client().width()) * 15 - 1500;
  const float bottom = static_cast<float>(w.window->client().height()) * 15 - 1000;
  NodePtr task;
  web.NodeTable.ForEach([&](const NodePtr& n) {
    if (!task && !IsReservedKey(n->Key) && n->X >= 1000 && n->X <= right && n->Y >= 1000 &&
        n->Y <= bottom) {
      task = n;
    }
  });
  if (!task) {
    state.SkipWithError("no task inside the client area");
    return;
  }
  const float x = task->X, y = task->Y;
  app.MouseDown(kLeftButton, x, y);
  if (app.selection().FromNode != task) {
    state.SkipWithError("the press did not take the task");
    return;
  }
  bool away = true;
  for (auto _ : state) {
    app.MouseMove(kLeftButton, away ? x + 500 : x, y);
    away = !away;
    w.window->client().update();
    benchmark::DoNotOptimize(w.window->grab());
  }
  app.MouseUp(kLeftButton, x, y);
  if (!w.prompts.Texts().empty()) state.SkipWithError("the window showed a message");
  Sizes(state, w);
}

// Each case with the client area at its size at start-up (the budget's case) and at
// 1920 x 1080 pixels.
void Register(const std::string& name, void (*run)(benchmark::State&, QSize)) {
  benchmark::RegisterBenchmark(name.c_str(), run, QSize(535, 434))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark((name + "_1920x1080").c_str(), run, QSize(1920, 1080))
      ->Unit(benchmark::kMillisecond);
}

const bool registered = [] {
  Register("BM_DragInAnalyseMode/random32k", BM_DragInAnalyseMode);
  Register("BM_RefreshAfterEdit/random32k_critical", BM_RefreshAfterEditCritical);
  Register("BM_RefreshAfterEdit/random32k_schedule", BM_RefreshAfterEditSchedule);
  Register("BM_RefreshAfterEdit/random32k_delete2000", BM_RefreshAfterEditDelete);
  return true;
}();

}  // namespace
}  // namespace tarnel::bench
