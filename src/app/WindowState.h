#pragma once

#include "app/Frame.h"
#include "model/Node.h"

namespace tarnel {

// The state that the main window shares with the web operations, the reader and the refresh:
// the selection and the flag Resize. Free of widgets: the action menu's
// enabled states go through the Frame.
class WindowState {
 public:
  NodePtr FromNode;       // first selected node, drawn green
  NodePtr ToNode;         // second selected node, drawn red; set only while FromNode is
  bool Resize = false;    // a change of the window's size redraws
  // A refresh has shown why the analysis stopped, and none has drawn a view or rebuilt "St"
  // and "Fn" since: the refreshes of resizes and presses do not show the same box again.
  bool AnalysisFailureShown = false;
  // A refresh ran out of memory and said so, and none has drawn a view since.
  bool MemoryFailureShown = false;
  // A command's long work runs (CommandWork); a resize meanwhile is drawn at the command's end.
  bool Busy = false;
  bool ResizedWhileBusy = false;

  // Empties FromNode, then ToNode. Redraws nothing and leaves the action menu as it is.
  void ClearSelection();

  // Enables the action menu's node and link commands for the number of selected nodes.
  void SetEditMenu(Frame& frame) const;

  // The write-only properties of the same names.
  void SetResize(bool vNewValue) { Resize = vNewValue; }
};

}  // namespace tarnel
