#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "model/EditStep.h"

namespace tarnel {

// The steps that Undo and Redo take back and forth: each command that changed the web, with its
// name ("Add Node", "Move Node", ...), the last kLongest of them at most (the oldest go first).
// It knows the saved point, the step at which the web was as its file holds it, while that step
// is still there.
class History {
 public:
  static constexpr std::size_t kLongest = 1000;

  // Forgets every step. startIsSaved: the web as it is now is the saved point.
  void Clear(bool startIsSaved);

  // A new step after those done: the steps undone are dropped. When memory runs out, nothing
  // changes and step keeps what it holds.
  void Add(EditStep&& step, std::string_view name);

  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }
  // The step that Undo or Redo would take, and its name; only while it can.
  const EditStep& ToUndo() const { return steps_[done_ - 1].Step; }
  const EditStep& ToRedo() const { return steps_[done_].Step; }
  const std::string& UndoName() const { return steps_[done_ - 1].Name; }
  const std::string& RedoName() const { return steps_[done_].Name; }
  // The step taken: one back or one forward.
  void Undone() { --done_; }
  void Redone() { ++done_; }

  // Where the history stands: how many steps are done, and how many times it was cleared.
  std::size_t Done() const { return done_; }
  std::size_t Generation() const { return generation_; }

  // The web as it is now is the saved point.
  void MarkSaved() { saved_ = done_; }
  // The web is at the saved point.
  bool AtSavedPoint() const { return saved_ == done_; }

 private:
  struct Entry {
    EditStep Step;
    std::string Name;
  };
  std::deque<Entry> steps_;
  std::size_t done_ = 0;                  // steps_[0 ... done_ - 1] are done
  std::size_t generation_ = 0;
  std::optional<std::size_t> saved_ = 0;  // done_ at the saved point; none once it is gone
};

}  // namespace tarnel
