#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Link.h"
#include "model/Node.h"
#include "model/Web.h"

namespace tarnel {

// What one command changed in the web, recorded by the Editor while it records into the step
// (Editor::Record), so that Undo can take the web back exactly to the state before the command
// and Redo forward again to the state after it: the same nodes and links, keys, places,
// lengths and flags, and the same order in NodeTable, LinkTable and every node's Links. It
// holds the nodes and links the command touched and their values, never a copy of the web.
//
// "St", "Fn" and their links are never recorded: they follow from the tasks and are rebuilt
// after every change, which puts them at the ends of the tables. So places are counted among
// the tasks and task links only, whose order a rebuild keeps, and undo and redo leave "St",
// "Fn" and their links where they stand, for the rebuild to put right.
class EditStep {
 public:
  // NodeCounter before and after the command. Editor::Record sets them when it starts and
  // stops; a command may set them itself.
  int16_t CounterBefore = 0;
  int16_t CounterAfter = 0;

  // Whether "St" and "Fn" stood in the web before and after the command, which Editor::Record
  // sets too. After every change they are rebuilt when the web holds a task; a web without
  // tasks keeps them, or goes without, as it had them.
  bool DummiesBefore = false;
  bool DummiesAfter = false;

  // True when the command changed nothing in the web but perhaps NodeCounter: no step to keep.
  bool Empty() const { return Changes.empty(); }

  // What commands change in a node, its key aside.
  struct NodeValues {
    float X = 0;
    float Y = 0;
    float Length = 0;
    bool Initiator = true;
    bool Terminator = true;
    friend bool operator==(const NodeValues&, const NodeValues&) = default;
  };
  struct NodeChange {
    NodePtr Nd;
    NodeValues Before, After;
  };
  struct KeyChange {
    NodePtr Nd;
    std::string Before, After;
  };
  struct LengthChange {
    LinkPtr Link;
    float Before = 0;
    float After = 0;
  };
  // A task taken out of NodeTable, with its place among the tasks before.
  struct PlacedNode {
    NodePtr Nd;
    std::size_t Place = 0;
  };
  // A task link taken out, with its places among the task links of LinkTable and of its From
  // node's Links before.
  struct PlacedLink {
    LinkPtr Link;
    std::size_t Place = 0;
    std::size_t PlaceInLinks = 0;
  };

  // What one editing operation changed: tasks and task links taken out (each kind in table
  // order), tasks and task links put in at the ends (in that order), keys, node values and link
  // lengths before and after.
  struct Change {
    std::vector<PlacedNode> RemovedNodes;
    std::vector<PlacedLink> RemovedLinks;
    std::vector<NodePtr> AddedNodes;
    std::vector<LinkPtr> AddedLinks;
    std::vector<KeyChange> Keys;
    std::vector<NodeChange> Nodes;
    std::vector<LengthChange> Lengths;

    bool Empty() const {
      return RemovedNodes.empty() && RemovedLinks.empty() && AddedNodes.empty() &&
             AddedLinks.empty() && Keys.empty() && Nodes.empty() && Lengths.empty();
    }
  };

  // One entry per operation that changed something, in the order they ran. The Editor fills
  // them; Undo and Redo apply them.
  std::vector<Change> Changes;
};

// The values of a node that a step records.
EditStep::NodeValues ValuesOf(const Node& n);

// Takes the web back from the state after the step to the state before it. The steps taken
// after it must have been undone first. The step's changes are undone, the last first (a task
// taken out takes its links of "St" and "Fn" with it); NodeCounter becomes CounterBefore and
// DirtyWeb is set, so that the next refresh rebuilds "St" and "Fn". A web left without tasks
// has "St" and "Fn", without links, exactly when it had them before the step.
// The selection is the caller's, which may hold a node that is no longer in the web. No Editor
// may be recording meanwhile.
void Undo(Web& web, const EditStep& step);

// Takes the web forward from the state before the step to the state after it, as Undo takes it
// back (NodeCounter becomes CounterAfter, DummiesAfter tells about "St" and "Fn").
void Redo(Web& web, const EditStep& step);

}  // namespace tarnel
