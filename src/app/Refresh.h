#pragma once

#include "analysis/Analysis.h"
#include "display/Surface.h"
#include "model/Editor.h"

namespace tarnel {

// Redraws the whole window for the mode that the menu ticks give (through ed.frame()):
// clears the surface, draws the grid in Edit Mode, and, when NodeTable is not empty, rebuilds
// "St" and "Fn" (ed.AddDummyNodes()) while DirtyWeb is set, then in Edit Mode puts them back at
// their home positions and draws the edit view; in Analyse Mode runs the analysis and draws
// the critical path view or the Gantt chart. When the analysis stops on a limit no view is
// drawn, and its message is shown through ed.prompts() (critical icon, the application's
// title) unless an earlier refresh showed it already and none has since drawn a view, been in
// Edit Mode or rebuilt "St" and "Fn".
// Returns the analysis result (Done in Edit Mode and for an empty web).
AnalysisResult RefreshDisplay(Surface& s, Editor& ed);

}  // namespace tarnel
