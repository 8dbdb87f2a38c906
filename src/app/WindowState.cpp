/*
 * Holds the selection's reset and the menu rule that depends on it; after a selection change the
 * menu follows only once SetEditMenu runs.
 */
#include "app/WindowState.h"

namespace tarnel {

void WindowState::ClearSelection() {
  FromNode.reset();
  ToNode.reset();
}

void WindowState::SetEditMenu(Frame& frame) const {
  // All five go off first, so each branch below only enables its own and none lingers from an
  // earlier selection.
  frame.SetEnabled(MenuItem::mnuEditEditNode, false);
  frame.SetEnabled(MenuItem::mnuEditAddNode, false);
  frame.SetEnabled(MenuItem::mnuEditAddLink, false);
  frame.SetEnabled(MenuItem::mnuEditDeleteNode, false);
  frame.SetEnabled(MenuItem::mnuEditDeleteLink, false);
  if (!FromNode) {
    frame.SetEnabled(MenuItem::mnuEditAddNode, true);
  } else if (!ToNode) {
    frame.SetEnabled(MenuItem::mnuEditEditNode, true);
    frame.SetEnabled(MenuItem::mnuEditDeleteNode, true);
  } else {
    frame.SetEnabled(MenuItem::mnuEditAddLink, true);
    frame.SetEnabled(MenuItem::mnuEditDeleteLink, true);
  }
}

}  // namespace tarnel
