#include "app/Document.h"

#include <utility>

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

bool Document::Undo() {
  if (!history_.CanUndo()) return false;
  ::tarnel::Undo(web_, history_.ToUndo());
  history_.Undone();
  return true;
}

bool Document::Redo() {
  if (!history_.CanRedo()) return false;
  ::tarnel::Redo(web_, history_.ToRedo());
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

ImportOutcome Document::Import(const std::string& path, const Progress& progress) {
  fileName_.clear();
  ImportOutcome imported = ImportPlan(path, editor_, progress);
  web_.DirtyWeb = true;
  history_.Clear(true);  // the web as imported, or the empty web
  return imported;
}

void Document::TakeBack() {
  editor_.Record(nullptr);
  if (!pending_.Empty()) ::tarnel::Undo(web_, pending_);
  pending_ = EditStep();
  if (drag_ && !drag_->Empty()) ::tarnel::Undo(web_, *drag_);
  drag_.reset();
}

void Document::Close() {
  drag_.reset();
  history_.Clear(true);  // nothing is left to save
  web_.Clear();
}

}  // namespace tarnel
