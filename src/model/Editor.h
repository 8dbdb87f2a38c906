#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/EditStep.h"
#include "model/Grid.h"
#include "model/Refusal.h"
#include "model/Text.h"
#include "model/Web.h"

namespace tarnel {

// What AddLink did.
enum class LinkResult {
  Added,
  MissingNode,  // Task1 or Task2 is empty: nothing to say
  Reverse,      // the reverse link exists
  Loop,         // the link would close a loop
  Duplicate,    // the link's key is in use
};

// The refusal that tells why AddLink did not make the link Task1 -> Task2; nullopt for Added
// and MissingNode.
std::optional<Refusal> LinkRefusal(LinkResult result, const Node& Task1, const Node& Task2);

// Why a web file could not hold this key, or nullopt: a character that a web file cannot
// store (a control character other than tab, line feed and carriage return, U+FFFE, U+FFFF, a
// lone surrogate or bytes that are not UTF-8), or more than kMaxKeyLength characters.
std::optional<Refusal> UnstorableKeyRefusal(const std::string& key);

// Why no task may have this key, or nullopt: a reserved key (IsReservedTaskKey), or
// UnstorableKeyRefusal.
std::optional<Refusal> KeyRefusal(const std::string& key);

// KeyRefusal's reason as it follows a file's name: "the Key ' St ' is reserved".
std::optional<std::string> KeyReason(const std::string& key);

// The operations that change the web. Each sets the web's DirtyWeb when it changes anything; none
// redraws and none shows anything: a refusal is returned. When memory runs out, an operation
// that records into a step throws std::bad_alloc with the web and the step as they were, or
// (Delete Link only) with the link gone from the web and the step but kept by the loop test's
// order, which then refuses more, never less.
class Editor {
 public:
  explicit Editor(Web& web) : web_(web) {}

  Web& web() const { return web_; }

  // True when a node of NodeTable ("St" and "Fn" included) stands exactly at (X, Y).
  bool PositionTaken(float X, float Y) const;

  // Makes room in the tables and the loop test's Order for so many tasks and task links to come,
  // and for "St" and "Fn": a reader that knows what it files lets each grow once. Out of memory,
  // the web stays as it was, perhaps with room made.
  void Reserve(std::size_t tasks, std::size_t links);

  // Makes a task node and files it; refuses a key that KeyRefusal refuses or that is in use.
  std::optional<Refusal> InsertNode(float X, float Y, const std::string& Key, float Length);

  // Gives Nd a new Key and Length and copies the Length, unrounded, to its outgoing links.
  // The node keeps its place in NodeTable under its new key; every link that touches it is
  // re-keyed in place. Refused, with nothing changed: a key that KeyRefusal refuses or that
  // another node holds, and a new key under which reading the web back would refuse a link
  // (one whose key, or whose reverse key, an earlier link holds), with the reader's message.
  std::optional<Refusal> UpdateNode(const NodePtr& Nd, const std::string& Key, float Length);

  // Moves Nd to (X, Y), as a drag does: DirtyWeb stays as it is.
  void MoveNode(const NodePtr& Nd, float X, float Y);

  // Makes the link Task1 -> Task2 of this length, or says why not: the reverse link exists,
  // the link would close a loop, or its key is in use, tested in this order. The loop test
  // asks the web's Order: free for a link that follows it, a search among the nodes between
  // the link's ends in it for one that does not.
  LinkResult AddLink(const NodePtr& Task1, const NodePtr& Task2, int32_t Length);

  // Removes every link between the two nodes, in either direction. Either end that loses its
  // last task link in or out gets Initiator or Terminator back. The caller clears the
  // selection.
  void DeleteLink(const NodePtr& Task1, const NodePtr& Task2);

  // Removes the node and every link that touches it. The tasks at the other ends get
  // Initiator and Terminator back when they lose their last task link in or out; the removed
  // node drops its InLink. The caller clears the selection.
  void DeleteNode(const NodePtr& Nd);

  // Replaces "St" and "Fn" and their links, the new ones at these home positions, then clears
  // DirtyWeb. True when old ones were deleted (which clears the selection). The tables end as
  // deleting the old ones and making them anew would leave them; where they stand already,
  // they and their links that stay are kept, and only the links that change are touched.
  bool AddDummyNodes(const HomePositions& home);

  // True when Target can be reached from From along links (From itself included), as the
  // web's Order knows them: the links the Editor made.
  bool Reaches(const NodePtr& From, const NodePtr& Target) const;

  // Records every change that the operations above make into step from now on (each that
  // changes anything adds one EditStep::Change; a refusal adds nothing), until Record is called
  // again; nullptr stops recording. Starting sets the step's CounterBefore and DummiesBefore
  // from the web, stopping sets CounterAfter and DummiesAfter. "St", "Fn" and their links are never
  // recorded, so neither is the rebuild. The step must outlive the recording.
  void Record(EditStep* step);

 private:
  void MarkChanged();
  // The rebuild where "St" and "Fn" stand already: false, with nothing changed, for tables that
  // no rebuild left, which the full rebuild then makes anew.
  bool KeepDummyNodes(const NodePtr& st, const NodePtr& fn, const HomePositions& home);
  // Files the link Task1 -> Task2 without the reverse and loop tests; it must close no loop.
  LinkResult MakeLink(const NodePtr& Task1, const NodePtr& Task2, int32_t Length);
  // What Initiator and Terminator of the tasks in `touched` become once the links in `gone`
  // are out of the web: Initiator when no task links into it, Terminator when it links to no
  // task; only the tasks whose flags change.
  std::vector<EditStep::NodeChange> EndFlagsWithout(
      const std::vector<NodePtr>& touched, const std::unordered_set<const Link*>& gone) const;
  // Gives the tasks those flags and records them into change, which has room for them.
  void SetFlags(const std::vector<EditStep::NodeChange>& flags, EditStep::Change& change);
  // The links for which which(link) holds, in LinkTable order; records the task links among
  // them with their places into change. Changes nothing in the web.
  template <typename Which>
  std::vector<LinkPtr> LinksOut(Which which, EditStep::Change& change) const;
  // Makes room in the step being recorded for one change more, so that keeping it afterwards
  // takes no memory: each operation takes what memory it needs before it changes the web, or
  // puts the web back, so that when memory runs out the web and the step still agree.
  void RoomForChange();
  // Adds the change to the step being recorded, unless it is empty or none is.
  void Keep(EditStep::Change&& change);

  Web& web_;
  EditStep* recording_ = nullptr;
};

}  // namespace tarnel
