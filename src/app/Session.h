#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Document.h"
#include "app/Frame.h"
#include "app/MenuItem.h"
#include "app/Mode.h"
#include "app/NumberLocale.h"
#include "app/PictureOutput.h"
#include "app/Prompts.h"
#include "app/ScheduleRows.h"
#include "app/Selection.h"
#include "app/Viewport.h"
#include "display/Surface.h"
#include "display/ViewPicture.h"
#include "model/Progress.h"

namespace tarnel {

// Mouse buttons as the window reports them (a sum for the buttons held during a move).
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;

// The ways SaveWeb is called.
enum class SaveMode {
  ToCurrent,  // ask for a name only when no file is current
  As,         // always ask for a name
};

// What SaveWeb came to: the web written, the Save dialog cancelled (nothing written), or the
// writing failed (its box shown).
enum class SaveOutcome { Written, Cancelled, Failed };

// One window's editing session: the document it shows (the web, its history, its file), the
// mode and the analysis view, the selection and the action menu's enabled commands, the size
// the edit view keeps, the point of the last press, the long work under way, and what the last
// pictures had to say. Commands change it; then it shows itself in one place (Show): it tells
// the frame the caption, the ticks and the enabled states, and draws the picture the command
// calls for. The frame is told, never asked.
//
// The Qt window (frmTarnel) owns one, implements Frame, Surface, Prompts and NumberLocale for
// it, and turns its events into the calls below. Every reference given to the constructor must
// outlive it.
class Session {
 public:
  // programFolder: the folder in which the program is stored (the file dialog starts there);
  // documentsFolder: where it starts instead when the program's folder can't be written;
  // pictures: where Export Picture and Print make their pictures (without one they do nothing).
  Session(Frame& frame, Surface& surface, Prompts& prompts, const NumberLocale& locale,
          std::string programFolder, std::string documentsFolder,
          PictureOutput* pictures = nullptr);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Start-up before the window is shown: SetEditMenu; from now on a resize draws.
  void Start();

  // Events.
  void Load();  // remembers the starting size
  // The window's frame came after Load (some window systems put it around the window only
  // once it is shown): the starting size is remembered again, unless a command has remembered
  // one since.
  void FrameArrived();
  void Resized();  // a change of the window's size that the session did not make: redraws
  // The Save changes question (once per shut-down), then CloseDown; false when the window is to
  // stay open (the question was cancelled, or the save it asked for failed, or a command's long
  // work runs: it asks nothing then).
  bool CloseRequest();
  void MouseDown(int button, float X, float Y);  // twips in the client area
  void MouseMove(int buttons, float X, float Y);
  void MouseUp(int button, float X, float Y);  // ends a drag: its moves are one step
  void Click(MenuItem item);                   // every menu command, the action menu's included
  // The wheel over the client area at (X, Y): angle deltas as the window reports them (120 a
  // notch; dy positive away from the user, dx positive to the left). It scrolls up and down,
  // left and right with shift or a horizontal wheel, and zooms about the pointer with control.
  void Wheel(int dx, int dy, bool control, bool shift, float X, float Y);
  // A middle-button drag moved the pointer by (dx, dy) client twips: the canvas follows it.
  void Pan(float dx, float dy);
  // The scroll bars were moved: the view starts this far (client twips) from the canvas's
  // top-left corner.
  void ScrollTo(float x, float y);
  // A double click on the Schedule row of this task: the critical path view, scrolled so that
  // the task's node stands in the middle of the client area, the node outlined.
  void ShowTaskInCriticalPath(const std::string& key);
  // A click on a header of the Schedule's table: its rows in this order from now on, in the
  // table and in what Print, Export Picture and Export Schedule give.
  void SortSchedule(const ScheduleOrder& order);

  void RefreshDisplay();
  // Releases the web and closes the window; a second call does nothing.
  void CloseDown();

  // Commands that the menu items run.
  bool ChooseWebFile(FileDialogMode Mode);  // true when a file was chosen
  void ClearWeb();
  SaveOutcome SaveWeb(SaveMode Mode);
  void OpenWeb();
  void AddNode(float X, float Y);
  void EditNode(const NodePtr& Nd);
  // The node hit at (X, Y) becomes this end of the selection (unless it is FromNode already);
  // no node hit clears the selection.
  void SelectNode(float X, float Y, SelectionEnd end);
  // Enables the action menu's node and link commands for the number of selected nodes.
  void SetEditMenu();

  Document& document() { return document_; }
  const Document& document() const { return document_; }
  Selection& selection() { return selection_; }
  const EditMenu& editMenu() const { return editMenu_; }
  // How the window's view is scrolled and zoomed, and what the last refresh found.
  const Viewport& viewport() const { return port_; }
  Mode mode() const { return mode_; }
  AnalysisView view() const { return view_; }
  bool closedDown() const { return closedDown_; }
  // "Tarnel" while the web has no file, else "Tarnel - " and the file's name.
  std::string Caption() const;
  // The folder the file dialog opens in: the program's, or the documents folder when the
  // program's folder can't be written.
  std::string DialogFolder() const;
  // The view the window shows now, as a picture's view.
  PictureView ShownView() const;
  // The tool-tip for the pointer resting at (X, Y), twips in the client area: in the critical
  // path view, that of the node whose circle is on top there (NodeTip); empty elsewhere.
  std::string ToolTipAt(float X, float Y) const;

 private:
  // Runs one entry point of the window (a menu command, a press, move or release of the mouse,
  // a resize, the close request, a sort): when memory runs out, TakeBackFailedCommand.
  template <typename Command>
  void Guard(Command command);
  // The web as before the command that ran out of memory (what its pending step, or the drag
  // under way, changed is taken back), the box that says so, and the window shown again.
  void TakeBackFailedCommand();
  std::string TipAt(float X, float Y) const;
  // Where an export's file dialog opens: the folder of the last export, else the web file's
  // folder, else where Save As opens.
  std::string ExportFolder() const;

  // What a Show draws: nothing (the frame is told its state only), the whole window, or the
  // edit view at once with the selection's colours or with the dragged node alone in green,
  // or the view on show again as the last refresh left it, scrolled or zoomed since.
  enum class Picture { None, Refresh, Selection, Drag, View };
  // The viewport's index of the web as it stands, built anew when the web changed since.
  const WebIndex& Index();
  // Whether the Gantt chart is on show (its scroll is its own).
  bool ShowsGantt() const { return ShownView() == PictureView::Gantt; }
  // Whether the edit view or the critical path view is on show (they zoom).
  bool ShowsNodes() const;
  void FindTask();
  // During a drag, a pointer near an edge of the client area scrolls the canvas that way.
  void ScrollAtEdge(float X, float Y);
  void Show(Picture picture);
  void TellFrame();
  // Draws the picture; running out of memory clears the view and says so once.
  void Draw(Picture picture);

  void RunCommand(MenuItem item);
  void New();
  void Exit();
  void AnalyseMode();
  void EditMode();
  void CriticalPathView();
  void GanttView();
  void ScheduleView();
  // Whether the window shows the Schedule view's table.
  bool ShowsSchedule() const { return mode_ == Mode::Analyse && view_ == AnalysisView::Schedule; }
  // The rows of the Schedule's table in the order it shows them, for a picture of this view
  // (none for the other views).
  std::vector<ScheduleRow> ShownScheduleRows(PictureView view) const;
  void ExportPicture();  // in Export.cpp
  void PrintPicture();
  void ExportSchedule();
  void ExportProjectFile();  // in Export.cpp
  void ImportWeb();
  void ArrangeWebCommand();
  void AddLinkCommand();
  // Undo and Redo: the web as it was before the last step done, or after the next one undone.
  void UndoStep();
  void RedoStep();
  // After either: no selection, the web shown, modified unless back at the saved point.
  void ShowHistoryStep();
  // Ends a drag: its moves, if they took the node anywhere, are one step.
  void EndDrag();
  // Empties the selection and brings the action menu in line with it (SetEditMenu).
  void ClearSelection();
  // Remembers the window's outer size as the one that Edit Mode and Critical Path restore.
  void RememberEditSize();
  // Runs work(progress) as the command's long work (the prompts' LongWork with this label):
  // while it lasts a resize is not drawn but waits for the command's end, and the window is
  // not closed.
  template <typename Work>
  auto WithProgress(const std::string& label, Work work);
  // Measures every key of the web on the window's surface, reporting to progress, as the
  // first picture of a web just read does; false when progress asked to stop.
  bool MeasureKeys(const Progress& progress);
  void DeleteNodeCommand();
  void DeleteLinkCommand();
  // Gives the window an outer size; the resizes that this causes draw nothing.
  void SetWindowSize(float Height, float Width);
  // Shows the node dialog until its entry is valid; nullopt when it was cancelled. proposed
  // gives the key and length texts of each new dialog.
  struct ValidEntry {
    std::string Key;
    float Length = 0;
    std::string LengthText;
  };
  template <typename Propose>
  std::optional<ValidEntry> AskForNode(const std::string& title, Propose proposed);
  // Asks "Save changes" (Yes, No, Cancel) when the web is modified; on Yes saves to the current
  // file. True when the command that asks may go on: the web was not modified, the answer was
  // No, or Yes and the web was written or the Save dialog cancelled. False on Cancel and when
  // the save failed: the window and the web stay as they are.
  bool OfferToSave();

  Frame& frame_;
  Surface& surface_;
  Prompts& prompts_;
  const NumberLocale& locale_;
  PictureOutput* pictures_;
  std::string programFolder_;
  std::string documentsFolder_;
  Document document_;
  Mode mode_ = Mode::Edit;
  AnalysisView view_ = AnalysisView::CriticalPath;
  Selection selection_;
  EditMenu editMenu_;
  Viewport port_;
  NodePtr outlined_;  // the node that the critical path view rings
  // What the Export Picture and Export Schedule dialogs keep from one use to the next within a
  // run (nothing is stored on disk): the folder chosen last in either, and the picture filter.
  struct ExportDefaults {
    std::string Folder;  // empty until a picture or a schedule has been exported
    PictureFormat Filter = PictureFormat::Png;
    ProjectFormat Project = ProjectFormat::MsProjectXml;  // the Export Project filter
  };
  ExportDefaults exportDefaults_;
  ScheduleOrder scheduleOrder_;  // NodeTable's until a header is clicked
  float editHeight_ = 0;         // the outer size that Edit Mode and Critical Path restore
  float editWidth_ = 0;
  bool editSizeFromLoad_ = false;  // as Load remembered it: no command has remembered one since
  float clickX_ = 0;               // the last press, snapped to the grid
  float clickY_ = 0;
  bool started_ = false;      // resizes draw
  bool settingSize_ = false;  // the session sets the window's size: its resizes draw nothing
  // A refresh has shown why the analysis stopped (or why the Schedule has no times), and none
  // has drawn a view or rebuilt "St" and "Fn" since: the refreshes of resizes and presses do
  // not show the same box again.
  bool analysisFailureShown_ = false;
  // A picture ran out of memory and said so, and none has been drawn since.
  bool memoryFailureShown_ = false;
  // A command's long work runs (WithProgress); a resize meanwhile is drawn at the command's end.
  bool busy_ = false;
  bool resizedWhileBusy_ = false;
  int commandDepth_ = 0;  // entry points under way (Guard)
  bool shuttingDown_ = false;  // the Save changes question of this shut-down has been asked
  bool closedDown_ = false;
};

template <typename Work>
auto Session::WithProgress(const std::string& label, Work work) {
  // Busy until the long work has ended: its end may let the window system's events through.
  struct Busy {
    bool& flag;
    explicit Busy(bool& f) : flag(f) { flag = true; }
    ~Busy() { flag = false; }
  } busy(busy_);
  const std::unique_ptr<LongWork> progress = prompts_.StartLongWork(label);
  return work(Progress([&](double done) { return progress->Report(done); }));
}

// The message the node dialog's commands show for an entry they can't take.
inline constexpr const char* kNodeEntryText = "Please enter a Key and a numeric Length";

// The two Help texts, exactly as shown.
extern const char* const kHelpBuildingText;
extern const char* const kHelpAnalysisText;

}  // namespace tarnel
