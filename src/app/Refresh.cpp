#include "app/Refresh.h"

#include <cassert>
#include <optional>

#include "display/Views.h"
#include "model/Grid.h"

namespace tarnel {

Refreshed RefreshDisplay(Surface& s, const Frame& frame, Prompts& prompts, Editor& ed, Mode mode,
                         AnalysisView view, const Selection& selection, bool failureShown) {
  Viewport port;
  return RefreshDisplay(s, frame, prompts, ed, mode, view, selection, failureShown, port);
}

Refreshed RefreshDisplay(Surface& s, const Frame& frame, Prompts& prompts, Editor& ed, Mode mode,
                         AnalysisView view, const Selection& selection, bool failureShown,
                         Viewport& port, const Node* outlined) {
  Web& web = ed.web();
  Refreshed out;
  const auto homes = [&] {
    return CanvasHomePositions(web, frame.Width(), frame.Height(), frame.ClientWidth(),
                               frame.ClientHeight());
  };

  s.Clear();
  if (web.NodeTable.Count() == 0) {
    // Shows the grid over an empty web.
    port.Index(web, s, frame);
    if (mode == Mode::Edit) port.DrawGrid(s);
    return out;
  }

  if (web.DirtyWeb) {
    out.DummiesReplaced = ed.AddDummyNodes(homes());
    failureShown = false;  // a changed web may fail anew
  }

  if (mode == Mode::Edit) {
    // "St" and "Fn" follow the window's size, and the canvas.
    const HomePositions home = homes();
    const NodePtr start = web.StartNode();
    const NodePtr finish = web.FinishNode();
    assert(start && finish && "a web that is not empty holds St and Fn after the rebuild");
    if (start) {
      start->X = home.Start.X;
      start->Y = home.Start.Y;
    }
    if (finish) {
      finish->X = home.Finish.X;
      finish->Y = home.Finish.Y;
    }
    port.Index(web, s, frame);
    // Shows the grid once more, under the web.
    if (out.DummiesReplaced) {
      port.DrawEdit(s, web, nullptr, nullptr);
    } else {
      port.DrawEdit(s, web, selection.FromNode, selection.ToNode);
    }
    return out;
  }

  std::optional<TimesLimit> untimed;
  out.Result = AnalyseWeb(web, &untimed);
  if (out.Result != AnalysisResult::Done) {
    // Once: Analyse Mode resizes the window, and every resize and press refreshes.
    if (!failureShown) ShowError(prompts, AnalysisMessage(out.Result));
    return out;
  }
  // The table shows every task, and says once why none has times.
  if (view == AnalysisView::Schedule && untimed) {
    if (!failureShown) ShowError(prompts, TimesMessage(*untimed));
    out.Untimed = true;
  }
  switch (view) {
    case AnalysisView::CriticalPath:
      port.Index(web, s, frame);
      port.DrawCritical(s, web, outlined);
      break;
    case AnalysisView::Gantt:
      port.PlanGantt(web, s, frame);
      port.DrawGantt(s, web);
      break;
    case AnalysisView::Schedule:
      break;  // a table of the frame's, not a picture
  }
  return out;
}

}  // namespace tarnel
