#pragma once

#include <cstdint>
#include <string>

#include "model/Frame.h"
#include "model/Prompts.h"
#include "model/Web.h"
#include "model/WindowState.h"

namespace tarnel {

// Why AddLink made no link.
enum class LinkResult {
  Added,
  MissingNode,  // Task1 or Task2 is empty: silent
  Reverse,      // the reverse link exists
  Loop,         // the link would close a loop
  Duplicate,    // the link's key is in use
};

// The operations that change the web. Each sets WebModified and DirtyWeb when it changes
// anything; none redraws. Refusals are shown through Prompts with the system's texts.
class Editor {
 public:
  Editor(Web& web, WindowState& state, Prompts& prompts, Frame& frame)
      : web_(web), state_(state), prompts_(prompts), frame_(frame) {}

  Web& web() const { return web_; }
  WindowState& state() const { return state_; }
  Prompts& prompts() const { return prompts_; }
  Frame& frame() const { return frame_; }

  // True when a node of NodeTable ("St" and "Fn" included) stands exactly at (X, Y).
  bool PositionTaken(float X, float Y) const;

  // Makes a task node and files it; refuses a key in use or a reserved key (IsReservedTaskKey)
  // with a message.
  // Returns true when the node was added.
  bool InsertNode(float X, float Y, const std::string& Key, float Length);

  // Gives Nd a new Key and Length and copies the Length, unrounded, to its outgoing links.
  // The node keeps its place in NodeTable under its new key; every link that touches it is
  // re-keyed in place. A key in use, a reserved key or a re-keyed link that collides is
  // refused with a message and changes nothing. Returns true when Nd was changed.
  bool UpdateNode(const NodePtr& Nd, const std::string& Key, float Length);

  // Makes the link Task1 -> Task2 of this length, or shows why not.
  LinkResult AddLink(const NodePtr& Task1, const NodePtr& Task2, int32_t Length);
  // The same tests and effects without any message; with checkLoop false the loop test is
  // skipped (a caller that checks the whole web for loops at once, like the file reader).
  LinkResult TryAddLink(const NodePtr& Task1, const NodePtr& Task2, int32_t Length,
                        bool checkLoop = true);
  // The message AddLink shows for a refusal of the link from Task1 to Task2.
  void ShowLinkRefusal(LinkResult result, const NodePtr& Task1, const NodePtr& Task2) const;

  // Removes every link between the two nodes, in either direction, then clears the selection.
  // Either end that loses its last task link in or out gets Initiator or Terminator back.
  void DeleteLink(const NodePtr& Task1, const NodePtr& Task2);

  // Removes the node and every link that touches it, then clears the selection. The tasks at
  // the other ends get Initiator and Terminator back when they lose their last task link in
  // or out; the removed node drops its InLink.
  void DeleteNode(const NodePtr& Nd);

  // Replaces "St" and "Fn" and their links for the frame's current size, then clears DirtyWeb.
  void AddDummyNodes();

  // True when Target can be reached from From along links (From itself included).
  bool Reaches(const NodePtr& From, const NodePtr& Target) const;

 private:
  void MarkChanged();
  // Restores Initiator and Terminator of the tasks in `touched` to their meaning: Initiator
  // when no task links into it, Terminator when it links to no task.
  template <typename Set>
  void RefreshEndFlags(const Set& touched);

  Web& web_;
  WindowState& state_;
  Prompts& prompts_;
  Frame& frame_;
};

}  // namespace tarnel
