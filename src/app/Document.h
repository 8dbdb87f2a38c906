#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/History.h"
#include "files/ProjectFile.h"
#include "files/WebFile.h"
#include "model/EditStep.h"
#include "model/Editor.h"
#include "model/Progress.h"
#include "model/Web.h"

namespace tarnel {

// What the web is: its tables and their editor, the history of the steps that changed it with
// the step and the drag under way, the current file, and whether the web is modified, which is
// one fact read from the history: the web is modified unless it stands at the history's saved
// point. The document alone writes NodeCounter and the current file, and nothing else says
// whether the web is modified.
//
// Every change of the web that the user makes is a step: Edit runs the change with a step open
// and keeps what it changed as one step of the history; a drag's moves are one step when it
// ends. Rebuilding "St" and "Fn" (Editor::AddDummyNodes) is no change: it makes no step and
// leaves the web as saved or not as it was.
class Document {
 public:
  Document() : editor_(web_) {}
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // The web, to read and to draw. What changes it goes through the calls below; the editor
  // outside Edit is for rebuilding "St" and "Fn" and for building webs in tests.
  Web& web() { return web_; }
  const Web& web() const { return web_; }
  Editor& editor() { return editor_; }
  const History& history() const { return history_; }

  // The full path of the current file; "" while the web has none.
  const std::string& FileName() const { return fileName_; }
  // The web has changes that its file does not hold: it is not at the history's saved point.
  bool Modified() const { return !history_.AtSavedPoint(); }

  // Runs change(editor) with a step open; what it changed becomes one step of the history,
  // called name, and none when it changed nothing (a refusal, a cancelled dialog). Returns what
  // change returns. An exception out of change, or out of keeping the step, leaves the step
  // under way for TakeBack.
  template <typename Change>
  auto Edit(std::string_view name, Change&& change) {
    BeginStep();
    if constexpr (std::is_void_v<std::invoke_result_t<Change&, Editor&>>) {
      change(editor_);
      EndStep(name);
    } else {
      auto result = change(editor_);
      EndStep(name);
      return result;
    }
  }

  // Moves Nd to (X, Y) as a step of the drag under way (one is begun when none is).
  void Drag(const NodePtr& Nd, float X, float Y);
  // Ends the drag under way: its moves, if they took the node anywhere, are one step, "Move
  // Node". False when no drag was under way.
  bool EndDrag();

  // The web as it was before the last step done, or after the next one undone; false when
  // there is none. When memory runs out halfway, the web is put back as it was and the
  // failure passed on.
  bool Undo();
  bool Redo();

  // Raises NodeCounter by one, at its top it stays, and returns it: the number that the node
  // dialog proposes as the next key.
  int16_t NextKeyNumber() { return web_.StepNodeCounter(); }

  // An empty web: NodeTable and LinkTable empty, NodeCounter 0, and a history of its own whose
  // start is the saved point when the web was not modified. The current file stays.
  void Clear();
  // The file the web is saved to from now on ("" for none).
  void SetFileName(std::string path);
  // Writes the web with this window size to the current file; when that works, the web as it
  // is now is the saved point.
  SaveResult Save(float Height, float Width);
  // Reads the current file into the empty web; when that works, the web as read is the saved
  // point. A file refused or a reading cancelled leaves the web empty (ReadWeb), without a
  // current file and not modified: nothing is saved over the file that was current unless the
  // user names it again.
  ReadOutcome Read(const Progress& progress = {});
  // Imports the plan in the file at path into the empty web (ImportPlan): the web has no
  // current file then, and as imported it is the saved point, its history begun anew. An
  // import refused or cancelled leaves the web empty.
  ImportOutcome Import(const std::string& path, const Progress& progress = {});

  // A command of the window begins: TakeBack takes the web back to here.
  void BeginCommand();
  // Takes back what the command since BeginCommand changed (after it failed): the step and the
  // drag under way so far, and the steps it did or undid, which stay in the history to be
  // redone or undone again. The web is then as it was, unless the command emptied it for
  // another (New, Open), which no step records.
  void TakeBack();

  // Releases every node and link: the web is empty, has no history and is not modified.
  void Close();

 private:
  void BeginStep();
  void EndStep(std::string_view name);

  Web web_;
  Editor editor_;
  History history_;
  std::string fileName_;
  EditStep pending_;              // what the command under way changes
  std::size_t commandGeneration_ = 0;  // the history where the command under way began
  std::size_t commandDone_ = 0;
  std::optional<EditStep> drag_;  // the moves of the drag under way
};

}  // namespace tarnel
