// The refresh after an edit as the window runs it: random32k read from its file into the real
// main window (offscreen, its client area 1920 x 1080 pixels), a step recorded in Edit Mode,
// then Analyse Mode in the view of the case; every iteration takes the step back (Undo, as
// Ctrl+Z chooses it) or does it again (Redo), in turns, until the window's picture is made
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
  if (step == Step::DeleteHub) {
    bw->editor.InsertNode(500, 500, "hub", 1);
    const NodePtr hub = bw->web.NodeTable.Item("hub");
    const std::vector<NodePtr> nodes = bw->web.NodeTable.Items();
    int links = 0;
    for (std::size_t i = 0; i < nodes.size() && links < 2000; i += 16) {
      if (!IsReservedKey(nodes[i]->Key) && nodes[i] != hub) {
        links += bw->editor.AddLink(hub, nodes[i], 1) == LinkResult::Added;
      }
    }
  }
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

  // Opened, the step recorded in Edit Mode, then Analyse Mode in the view.
  bool Open(Step step, MenuItem view) {
    const std::string path = WriteWeb(folder, step);
    const std::string here = folder.path().toStdString();
    window = std::make_unique<frmTarnel>(here, here, &prompts);
    window->Start();
    window->show();
    QApplication::processEvents();
    prompts.Files.push_back(path);
    Choose(MenuItem::mnuFileOpen);
    window->resize(window->size() + (QSize(1920, 1080) - window->client().size()));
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

void RefreshAfterEdit(benchmark::State& state, Step step, MenuItem view) {
  Window w;
  if (!w.Open(step, view)) {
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
}

void BM_RefreshAfterEditCritical(benchmark::State& state) {
  RefreshAfterEdit(state, Step::Move, MenuItem::mnuAnalyseCriticalTree);
}
void BM_RefreshAfterEditSchedule(benchmark::State& state) {
  RefreshAfterEdit(state, Step::Move, MenuItem::mnuAnalyseSchedule);
}
void BM_RefreshAfterEditDelete(benchmark::State& state) {
  RefreshAfterEdit(state, Step::DeleteHub, MenuItem::mnuAnalyseCriticalTree);
}

// One move of a drag in Analyse Mode in the critical path view: a left press on a task inside
// the client area, then moves 500 twips to the right and back, each until the picture is made.
void BM_DragInAnalyseMode(benchmark::State& state) {
  Window w;
  if (!w.Open(Step::Move, MenuItem::mnuAnalyseCriticalTree)) {
    state.SkipWithError("the window did not open the web and go to Analyse Mode");
    return;
  }
  Session& app = w.window->app();
  const Web& web = app.document().web();
  NodePtr task;
  web.NodeTable.ForEach([&](const NodePtr& n) {
    if (!task && !IsReservedKey(n->Key) && n->X >= 1000 && n->X <= 10000 && n->Y >= 1000 &&
        n->Y <= 10000) {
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
  bool right = true;
  for (auto _ : state) {
    app.MouseMove(kLeftButton, right ? x + 500 : x, y);
    right = !right;
    w.window->client().update();
    benchmark::DoNotOptimize(w.window->grab());
  }
  app.MouseUp(kLeftButton, x, y);
  if (!w.prompts.Texts().empty()) state.SkipWithError("the window showed a message");
}

BENCHMARK(BM_DragInAnalyseMode)->Name("BM_DragInAnalyseMode/random32k")->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RefreshAfterEditCritical)
    ->Name("BM_RefreshAfterEdit/random32k_critical")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshAfterEditSchedule)
    ->Name("BM_RefreshAfterEdit/random32k_schedule")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshAfterEditDelete)
    ->Name("BM_RefreshAfterEdit/random32k_delete2000")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnel::bench
