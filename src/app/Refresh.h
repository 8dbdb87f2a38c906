#pragma once

#include "analysis/Analysis.h"
#include "app/Frame.h"
#include "app/Mode.h"
#include "app/Prompts.h"
#include "app/Selection.h"
#include "display/Surface.h"
#include "model/Editor.h"

namespace tarnel {

// Redraws the whole window for the mode and the view: clears the surface, draws the grid in
// Edit Mode, and, when NodeTable is not empty, rebuilds "St" and "Fn" at the frame's home
// positions while DirtyWeb is set (clearing the selection when old ones went), then in Edit Mode
// puts them back at their home positions and draws the edit view; in Analyse Mode runs the
// analysis and draws the critical path view or the Gantt chart (the Schedule view draws nothing
// on the surface: its table is the frame's). When the analysis stops on a limit no view is
// drawn, and its message is shown (critical icon, the application's title) unless failureShown
// says that an earlier refresh showed it already and none has since drawn a view, been in Edit
// Mode or rebuilt "St" and "Fn". Returns the analysis result (Done in Edit Mode and for an
// empty web).
AnalysisResult RefreshDisplay(Surface& s, const Frame& frame, Prompts& prompts, Editor& ed,
                              Mode mode, AnalysisView view, Selection& selection,
                              bool& failureShown);

}  // namespace tarnel
