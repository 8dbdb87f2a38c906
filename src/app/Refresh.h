#pragma once

#include "analysis/Analysis.h"
#include "app/Frame.h"
#include "app/Mode.h"
#include "app/Prompts.h"
#include "app/Selection.h"
#include "app/Viewport.h"
#include "display/Surface.h"
#include "model/Editor.h"

namespace tarnel {

// What a refresh came to: the analysis result (Done in Edit Mode and for an empty web), and
// whether the rebuild replaced old "St" and "Fn", which leaves the selection to be cleared.
struct Refreshed {
  AnalysisResult Result = AnalysisResult::Done;
  bool DummiesReplaced = false;
  // The Schedule view's analysis was Done but gave no times (their message was shown, or was
  // shown before).
  bool Untimed = false;
};

// Redraws the whole window for the mode and the view: clears the surface, draws the grid in
// Edit Mode, and, when NodeTable is not empty, rebuilds "St" and "Fn" at the frame's home
// positions while DirtyWeb is set, then in Edit Mode puts them back at their home positions and
// draws the edit view with the selection's colours (none when old "St" and "Fn" went, which
// clears the selection); in Analyse Mode runs the analysis and draws the critical path view or
// the Gantt chart (the Schedule view draws nothing on the surface: its table is the frame's).
// When the analysis stops on a limit no view is drawn, and its message is shown (critical icon,
// the application's title) unless failureShown says that the refresh before showed it already
// (that refresh's Result was not Done) and this one did not rebuild "St" and "Fn". So is the
// message of the Schedule view's times when no task has any (TimesMessage; the refresh before
// was Untimed).
//
// The views are drawn through the viewport: on a canvas that reaches as far as the nodes do,
// scrolled and zoomed as the viewport holds them, from its index, which the refresh builds
// anew (the Gantt chart from its layout, planned anew). "St" and "Fn" stand at the middle of
// the canvas's edges (CanvasHomePositions). outlined: a node that the critical path view rings.
// Without a viewport, the refresh draws through one at 100 % from the origin.
Refreshed RefreshDisplay(Surface& s, const Frame& frame, Prompts& prompts, Editor& ed, Mode mode,
                         AnalysisView view, const Selection& selection, bool failureShown,
                         Viewport& port, const Node* outlined = nullptr);
Refreshed RefreshDisplay(Surface& s, const Frame& frame, Prompts& prompts, Editor& ed, Mode mode,
                         AnalysisView view, const Selection& selection, bool failureShown);

}  // namespace tarnel
