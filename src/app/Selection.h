#pragma once

#include "model/Node.h"

namespace tarnel {

// The two ends of the selection: the first node, drawn green, and the second, drawn red.
enum class SelectionEnd { FromNode, ToNode };

// The selection of at most two nodes: FromNode, drawn green, and ToNode, drawn red, which is set
// only while FromNode is. Both hold only nodes of NodeTable, never "St" or "Fn".
struct Selection {
  NodePtr FromNode;
  NodePtr ToNode;

  // Empties FromNode, then ToNode. Redraws nothing and leaves the action menu as it is.
  void ClearSelection() {
    FromNode.reset();
    ToNode.reset();
  }
};

// The action menu's node and link commands, enabled or not. All are enabled when the window is
// made; SetEditMenu alone changes them, so between its calls they can offer commands that no
// longer fit the selection.
struct EditMenu {
  bool AddNode = true;
  bool EditNode = true;
  bool DeleteNode = true;
  bool AddLink = true;
  bool DeleteLink = true;

  // Enables the commands for the number of selected nodes: Add Node for none, Edit Node and
  // Delete Node for one, Add Link and Delete Link for two.
  void SetEditMenu(const Selection& s) {
    AddNode = !s.FromNode;
    EditNode = DeleteNode = s.FromNode && !s.ToNode;
    AddLink = DeleteLink = s.FromNode && s.ToNode;
  }
};

}  // namespace tarnel
