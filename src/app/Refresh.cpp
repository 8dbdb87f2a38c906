#include "app/Refresh.h"

#include <cassert>

#include "app/MenuItem.h"
#include "display/Views.h"
#include "model/Grid.h"

namespace tarnel {

AnalysisResult RefreshDisplay(Surface& s, Frame& frame, Prompts& prompts, WindowState& state,
                              Editor& ed) {
  Web& web = ed.web();

  s.Clear();
  // Shows the grid over an empty web; the edit view draws it again over a full one.
  if (frame.Checked(MenuItem::mnuModeEdit)) {
    DrawGrid(s, frame.Width(), frame.Height(), 500, 500, 0, 0);
  }
  if (web.NodeTable.Count() == 0) {
    state.AnalysisFailureShown = false;
    return AnalysisResult::Done;
  }

  if (web.DirtyWeb) {
    if (ed.AddDummyNodes(ComputeHomePositions(frame.Width(), frame.Height()))) {
      state.ClearSelection();
    }
    state.AnalysisFailureShown = false;  // a changed web may fail anew
  }

  if (frame.Checked(MenuItem::mnuModeEdit)) {
    state.AnalysisFailureShown = false;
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
    DrawEditWeb(s, frame.Width(), frame.Height(), web, state.FromNode, state.ToNode);
    return AnalysisResult::Done;
  }

  const AnalysisResult result = AnalyseWeb(web);
  if (result != AnalysisResult::Done) {
    // Once: Analyse Mode resizes the window, and every resize and press refreshes.
    if (!state.AnalysisFailureShown) ShowError(prompts, AnalysisMessage(result));
    state.AnalysisFailureShown = true;
    return result;
  }
  state.AnalysisFailureShown = false;
  if (frame.Checked(MenuItem::mnuAnalyseGantt)) {
    DrawGantt(s, frame.Width(), frame.Height(), web);
  } else {
    DrawCriticalTree(s, web);
  }
  return result;
}

}  // namespace tarnel
