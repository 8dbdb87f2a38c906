#include "app/Document.h"

#include <new>
#include <utility>

#include "model/WebState.h"

namespace tarnel {

void Document::BeginStep() {
  EndDrag();
  pending_ = EditStep();
  editor_.Record(&pending_);
}

void Document::EndStep(std::string_view name) {
  editor_.Record(nullptr);
  if (!pending_.Empty()) history_.Add(std::move(pending_), name);
  pending_ = EditStep();
}

void Document::Drag(const NodePtr& Nd, float X, float Y) {
  if (!drag_) drag_.emplace();
  editor_.Record(&*drag_);
  editor_.MoveNode(Nd, X, Y);
  editor_.Record(nullptr);
}

bool Document::EndDrag() {
  if (!drag_) return false;
  if (!drag_->Empty()) history_.Add(std::move(*drag_), "Move Node");
  drag_.reset();
  return true;
}

namespace {

// Runs apply(web, step); when memory runs out halfway, puts the web back as it was, and passes
// the failure on.
template <typename Apply>
void Whole(Web& web, const EditStep& step, Apply apply) {
  const WebState before(web, step);
  try {
    apply(web, step);
  } catch (const std::bad_alloc&) {
    before.Restore(web);
    throw;
  }
}

}  // namespace

bool Document::Undo() {
  if (!history_.CanUndo()) return false;
  Whole(web_, history_.ToUndo(), ::tarnel::Undo);
  history_.Undone();
  return true;
}

bool Document::Redo() {
  if (!history_.CanRedo()) return false;
  Whole(web_, history_.ToRedo(), ::tarnel::Redo);
  history_.Redone();
  return true;
}

void Document::Clear() {
  EndDrag();
  const bool modified = Modified();
  web_.Clear();
  web_.NodeCounter = 0;
  // A new web starts a history of its own; an unmodified empty web is where it can come back.
  history_.Clear(!modified);
}

void Document::SetFileName(std::string path) {
  fileName_ = std::move(path);
}

SaveResult Document::Save(float Height, float Width) {
  SaveResult result = WriteWeb(web_, Height, Width, fileName_);
  if (result.Ok) history_.MarkSaved();
  return result;
}

ReadOutcome Document::Read(const Progress& progress) {
  ReadOutcome read = ReadWeb(fileName_, editor_, progress);
  web_.DirtyWeb = true;
  if (!read.Ok) fileName_.clear();
  history_.Clear(true);  // the web as just opened, or the empty web
  return read;
}

void Document::BeginCommand() {
  commandGeneration_ = history_.Generation();
  commandDone_ = history_.Done();
}

ImportOutcome Document::Import(const std::string& path, const Progress& progress) {
  fileName_.clear();
  ImportOutcome imported = ImportPlan(path, editor_, progress);
  web_.DirtyWeb = true;
  history_.Clear(true);  // the web as imported, or the empty web
  return imported;
}

void Document::TakeBack() {
  editor_.Record(nullptr);
  if (!pending_.Empty()) Whole(web_, pending_, ::tarnel::Undo);
  pending_ = EditStep();
  if (drag_ && !drag_->Empty()) Whole(web_, *drag_, ::tarnel::Undo);
  drag_.reset();
  if (history_.Generation() != commandGeneration_) return;
  while (history_.Done() > commandDone_ && Undo()) {
  }
  while (history_.Done() < commandDone_ && Redo()) {
  }
}

void Document::Close() {
  drag_.reset();
  history_.Clear(true);  // nothing is left to save
  web_.Clear();
}

}  // namespace tarnel
