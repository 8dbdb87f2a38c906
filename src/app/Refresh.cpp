#include "app/Refresh.h"

#include <cassert>
#include <optional>

#include "display/Views.h"
#include "model/Grid.h"

namespace tarnel {

Refreshed RefreshDisplay(Surface& s, const Frame& frame, Prompts& prompts, Editor& ed, Mode mode,
                         AnalysisView view, const Selection& selection, bool failureShown) {
  Web& web = ed.web();
  Refreshed out;

  s.Clear();
  // Shows the grid over an empty web; the edit view draws it again over a full one.
  if (mode == Mode::Edit) {
    DrawGrid(s, frame.Width(), frame.Height(), 500, 500, 0, 0);
  }
  if (web.NodeTable.Count() == 0) return out;

  if (web.DirtyWeb) {
    out.DummiesReplaced = ed.AddDummyNodes(ComputeHomePositions(frame.Width(), frame.Height()));
    failureShown = false;  // a changed web may fail anew
  }

  if (mode == Mode::Edit) {
    // "St" and "Fn" follow the window's size.
    const HomePositions home = ComputeHomePositions(frame.Width(), frame.Height());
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
    if (out.DummiesReplaced) {
      DrawEditWeb(s, frame.Width(), frame.Height(), web, nullptr, nullptr);
    } else {
      DrawEditWeb(s, frame.Width(), frame.Height(), web, selection.FromNode, selection.ToNode);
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
      DrawCriticalTree(s, web);
      break;
    case AnalysisView::Gantt:
      DrawGantt(s, frame.Width(), frame.Height(), web);
      break;
    case AnalysisView::Schedule:
      break;  // a table of the frame's, not a picture
  }
  return out;
}

}  // namespace tarnel
