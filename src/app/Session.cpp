#include "app/Session.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "app/NodeTip.h"
#include "app/Refresh.h"
#include "app/ScheduleRows.h"
#include "display/Views.h"
#include "files/Paths.h"
#include "files/WebFile.h"
#include "model/Grid.h"
#include "model/Numbers.h"

namespace tarnel {

const char* const kHelpBuildingText =
    "\t\t\t\tBUILDING WEBS\r\n"
    "\r\n"
    "Each web is composed of (white) task nodes which are interconnected via one way links\r\n"
    "Each link  has a  number, this is the Length of its 'From Node',\r\n"
    "Each link has a small green dot to indicate that link's direction. The node closest to the "
    "green dot is the 'To Node'\r\n"
    "\r\n"
    "Click Actions\r\n"
    " - LC on a node to select it and it will go green (From Node)\r\n"
    " - RC on a second node and it will go red (To Node). Now you can link green to red\r\n"
    " - LC and MM will reposition green node\r\n"
    " - LC on the form to deselect all.\r\n"
    " - RC anywhere to bring up the action menu.\r\n"
    "\r\n"
    "The actions you can perform depend on whether you have 0,1,2 nodes currently selected.\r\n"
    " - If 0 nodes are selected you can add a new node.\r\n"
    " - If 1 node is selected you can edit that node.\r\n"
    " - If 2 nodes are selected you can add a new link. New links start at the green node and "
    "go to the red node\r\n"
    "\r\n";

const char* const kHelpAnalysisText =
    "\t\t\tANALYSING WEBS\r\n"
    "\r\n"
    "Build your own dependency web or load a web via the 'File' menu\r\n"
    "Select 'Analysis Mode' from the Mode menu\r\n"
    "You should now see the critical path tree through your web.\r\n"
    "\r\n"
    "Things to Note\r\n"
    " - The longest paths from the start node to all the other nodes are in blue\r\n"
    " - The critical path is in red.\r\n"
    " - The critical path is the longest path that connects the start node to the finish "
    "node.\r\n"
    "\r\n"
    "Gantt view\r\n"
    " - Select 'Analysis Mode' from the Mode menu\r\n"
    " - Select 'Gantt Chart' from the Analysis menu \r\n"
    " - Time runs along the top and task ID runs down the left.\r\n"
    " - Those tasks that lie on the critical path are shown in red.\r\n";

namespace {
constexpr const char* kSaveChangesText = "Save changes";
constexpr const char* kCaptionPrefix = "Tarnel - ";
// What a command that ran out of memory says, once its changes are taken back.
constexpr const char* kNoMemoryText = "Cannot finish the command: not enough memory";
constexpr float kHitRadiusSquared = 25600;  // 160 twips

// The skipped entries' messages: the first few, then one that counts the rest.
constexpr std::size_t kShownSkips = 5;

void ShowSkipped(Prompts& prompts, const std::vector<SkippedEntry>& skipped) {
  for (std::size_t i = 0; i < skipped.size() && i < kShownSkips; ++i) {
    ShowError(prompts, skipped[i].Message);
  }
  if (skipped.size() <= kShownSkips) return;
  const std::size_t rest = skipped.size() - kShownSkips;
  ShowError(prompts, rest == 1 ? std::string("1 more entry of the file was skipped")
                               : std::to_string(rest) + " more entries of the file were skipped");
}
}  // namespace
Session::Session(Frame& frame, Surface& surface, Prompts& prompts, const NumberLocale& locale,
                 std::string programFolder, std::string documentsFolder, PictureOutput* pictures)
    : frame_(frame),
      surface_(surface),
      prompts_(prompts),
      locale_(locale),
      pictures_(pictures),
      programFolder_(std::move(programFolder)),
      documentsFolder_(std::move(documentsFolder)) {}

void Session::Start() {
  started_ = true;
  SetEditMenu();
  Show(Picture::None);
}

void Session::Load() {
  RememberEditSize();
  editSizeFromLoad_ = true;
}

void Session::FrameArrived() {
  if (editSizeFromLoad_) Load();
}

void Session::RememberEditSize() {
  editHeight_ = frame_.Height();
  editWidth_ = frame_.Width();
  editSizeFromLoad_ = false;
}

std::string Session::Caption() const {
  const std::string& file = document_.FileName();
  return file.empty() ? std::string(kAppTitle) : kCaptionPrefix + FileNameOf(file);
}

void Session::Resized() {
  Guard([&] {
    if (!started_ || settingSize_) return;
    if (busy_) {
      resizedWhileBusy_ = true;
      return;
    }
    RefreshDisplay();
  });
}

void Session::SetWindowSize(float Height, float Width) {
  settingSize_ = true;
  frame_.SetHeight(Height);
  frame_.SetWidth(Width);
  settingSize_ = false;
}

PictureView Session::ShownView() const {
  // When a picture could not be drawn, or the analysis stopped, the window shows the cleared
  // surface; so it does in Analyse Mode for an empty web.
  if (memoryFailureShown_) return PictureView::Cleared;
  if (mode_ == Mode::Edit) return PictureView::Edit;
  // The table shows every task, with or without times; for an empty web it is empty.
  if (view_ == AnalysisView::Schedule) return PictureView::Schedule;
  const Web& web = document_.web();
  if (web.NodeTable.Count() == 0 || analysisFailureShown_ || !web.StartNode() ||
      !web.FinishNode()) {
    return PictureView::Cleared;
  }
  return view_ == AnalysisView::Gantt ? PictureView::Gantt : PictureView::CriticalTree;
}

std::string Session::ToolTipAt(float X, float Y) const {
  try {
    return TipAt(X, Y);
  } catch (const std::bad_alloc&) {
    return {};  // no tip this time
  }
}

std::string Session::TipAt(float X, float Y) const {
  if (ShownView() != PictureView::CriticalTree) return {};
  // The circle drawn last is on top.
  const Web& web = document_.web();
  NodePtr hit;
  web.NodeTable.ForEach([&](const NodePtr& n) {
    const double dx = n->X - X;
    const double dy = n->Y - Y;
    if (dx * dx + dy * dy <= kHitRadiusSquared) hit = n;
  });
  return hit ? NodeTip(web, *hit) : std::string();
}

// ---- the failure boundary ----

template <typename Command>
void Session::Guard(Command command) {
  // A command inside another (Exit's close request) is part of it.
  if (commandDepth_ > 0) {
    command();
    return;
  }
  struct Depth {
    int& depth;
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  };
  try {
    const Depth depth(commandDepth_);
    document_.BeginCommand();
    command();
  } catch (const std::bad_alloc&) {
    TakeBackFailedCommand();
  }
}

void Session::TakeBackFailedCommand() {
  shuttingDown_ = closedDown_;
  try {
    document_.TakeBack();
    // A node of the selection that the web no longer holds leaves it.
    const Web& web = document_.web();
    const auto held = [&](const NodePtr& n) { return !n || web.NodeTable.Item(n->Key) == n; };
    if (!held(selection_.FromNode) || !held(selection_.ToNode)) ClearSelection();
    ShowError(prompts_, kNoMemoryText);
  } catch (const std::bad_alloc&) {
    // Nothing more can be done now; the refresh below shows what there is.
  }
  if (closedDown_) return;
  resizedWhileBusy_ = false;
  RefreshDisplay();  // it catches its own failure
}

// ---- the one way to the picture ----

void Session::TellFrame() {
  frame_.SetCaption(Caption());
  const History& history = document_.history();
  const bool edit = mode_ == Mode::Edit;
  frame_.SetChecked(MenuItem::mnuModeEdit, edit);
  frame_.SetChecked(MenuItem::mnuModeAnalyse, !edit);
  frame_.SetChecked(MenuItem::mnuAnalyseCriticalTree, view_ == AnalysisView::CriticalPath);
  frame_.SetChecked(MenuItem::mnuAnalyseGantt, view_ == AnalysisView::Gantt);
  frame_.SetChecked(MenuItem::mnuAnalyseSchedule, view_ == AnalysisView::Schedule);
  frame_.SetEnabled(MenuItem::mnuEdit, edit);
  frame_.SetEnabled(MenuItem::mnuAnalyse, !edit);
  frame_.SetEnabled(MenuItem::mnuFileExportSchedule, !edit);
  frame_.SetEnabled(MenuItem::mnuEditAddNode, editMenu_.AddNode);
  frame_.SetEnabled(MenuItem::mnuEditEditNode, editMenu_.EditNode);
  frame_.SetEnabled(MenuItem::mnuEditDeleteNode, editMenu_.DeleteNode);
  frame_.SetEnabled(MenuItem::mnuEditAddLink, editMenu_.AddLink);
  frame_.SetEnabled(MenuItem::mnuEditDeleteLink, editMenu_.DeleteLink);
  frame_.SetItemCaption(MenuItem::mnuEditUndo,
                        history.CanUndo() ? "Undo " + history.UndoName() : "Undo");
  frame_.SetItemCaption(MenuItem::mnuEditRedo,
                        history.CanRedo() ? "Redo " + history.RedoName() : "Redo");
  frame_.SetEnabled(MenuItem::mnuEditUndo, history.CanUndo());
  frame_.SetEnabled(MenuItem::mnuEditRedo, history.CanRedo());
}

void Session::Show(Picture picture) {
  if (picture == Picture::None) {
    TellFrame();
  } else {
    Draw(picture);
  }
}

void Session::Draw(Picture picture) {
  try {
    TellFrame();
    switch (picture) {
      case Picture::None:
        return;
      case Picture::Refresh: {
        resizedWhileBusy_ = false;  // the resize is drawn now
        const Refreshed r =
            ::tarnel::RefreshDisplay(surface_, frame_, prompts_, document_.editor(), mode_, view_,
                                     selection_, analysisFailureShown_);
        if (r.DummiesReplaced) ClearSelection();
        analysisFailureShown_ = r.Result != AnalysisResult::Done || r.Untimed;
        if (ShowsSchedule()) {
          frame_.ShowSchedule(ScheduleRows(document_.web(), locale_), scheduleOrder_);
        } else {
          frame_.ShowPicture();
        }
        break;
      }
      case Picture::Selection:
        DrawEditWeb(surface_, frame_.Width(), frame_.Height(), document_.web(), selection_.FromNode,
                    selection_.ToNode);
        break;
      case Picture::Drag:
        DrawEditWeb(surface_, frame_.Width(), frame_.Height(), document_.web(), selection_.FromNode,
                    selection_.FromNode);
        break;
    }
    TellFrame();  // the refresh may have cleared the selection
    memoryFailureShown_ = false;
  } catch (const std::bad_alloc&) {
    // The web stays as it is; the view goes, and the box comes once for a run of pictures.
    try {
      surface_.Clear();
    } catch (const std::bad_alloc&) {
    }
    frame_.ShowPicture();
    if (!memoryFailureShown_) ShowError(prompts_, "Cannot show the web: not enough memory");
    memoryFailureShown_ = true;
  }
}

void Session::RefreshDisplay() {
  Show(Picture::Refresh);
}

std::vector<ScheduleRow> Session::ShownScheduleRows(PictureView view) const {
  if (view != PictureView::Schedule) return {};
  return InScheduleOrder(ScheduleRows(document_.web(), locale_), scheduleOrder_);
}

void Session::SortSchedule(const ScheduleOrder& order) {
  Guard([&] {
    scheduleOrder_ = order;
    if (ShowsSchedule())
      frame_.ShowSchedule(ScheduleRows(document_.web(), locale_), scheduleOrder_);
  });
}

// ---- the File commands ----

std::string Session::DialogFolder() const {
  return FolderWritable(programFolder_) ? programFolder_ : documentsFolder_;
}

bool Session::ChooseWebFile(FileDialogMode Mode) {
  const std::string title = Mode == FileDialogMode::Open ? "Open File" : "Save File";
  std::optional<std::string> name;
  do {
    name = prompts_.ChooseFile(Mode, DialogFolder(), title);
    if (!name) return false;
  } while (name->empty());
  document_.SetFileName(*name);
  Show(Picture::None);  // the caption changes at once, before anything is written or read
  return true;
}

void Session::ClearWeb() {
  EndDrag();
  document_.Clear();
  ClearSelection();
}

void Session::ClearSelection() {
  selection_.ClearSelection();
  SetEditMenu();
}

void Session::SetEditMenu() {
  editMenu_.SetEditMenu(selection_);
}

SaveOutcome Session::SaveWeb(SaveMode Mode) {
  if (Mode == SaveMode::As || document_.FileName().empty()) {
    if (!ChooseWebFile(FileDialogMode::Save)) return SaveOutcome::Cancelled;
  }
  const SaveResult result = document_.Save(frame_.Height(), frame_.Width());
  if (!result.Ok) {
    ShowError(prompts_, result.Message);
    return SaveOutcome::Failed;
  }
  return SaveOutcome::Written;
}

bool Session::OfferToSave() {
  if (!document_.Modified()) return true;
  switch (prompts_.Message(kSaveChangesText, "", Icon::Question, Buttons::YesNoCancel)) {
    case Answer::Yes:
      // A cancelled Save dialog saves nothing, and the command goes on.
      return SaveWeb(SaveMode::ToCurrent) != SaveOutcome::Failed;
    case Answer::No:
    case Answer::OK:
      return true;
    case Answer::Cancel:
      break;
  }
  return false;
}

void Session::OpenWeb() {
  if (!OfferToSave()) return;
  ClearWeb();
  ChooseWebFile(FileDialogMode::Open);
  if (document_.FileName().empty()) {
    // The old web is gone: show it gone.
    RefreshDisplay();
    return;
  }
  const ReadOutcome read =
      WithProgress("Reading " + FileNameOf(document_.FileName()),
                   [&](const Progress& progress) { return document_.Read(progress); });
  if (!read.Ok) {
    // The web is empty, unnamed and unmodified; a cancelled reading says nothing.
    if (!read.Cancelled) ShowError(prompts_, read.Reason);
    RefreshDisplay();
    return;
  }
  ShowSkipped(prompts_, read.Skipped);
  SetWindowSize(read.Height, read.Width);
  RefreshDisplay();
}

void Session::New() {
  if (!OfferToSave()) return;
  ClearWeb();
  // Unnamed when its naming dialog is cancelled: the old file is no longer the web's.
  if (SaveWeb(SaveMode::As) == SaveOutcome::Cancelled) document_.SetFileName("");
  RefreshDisplay();
}

// ---- modes and views ----

void Session::AnalyseMode() {
  RememberEditSize();
  if (document_.Modified()) SaveWeb(SaveMode::ToCurrent);
  mode_ = Mode::Analyse;
  RefreshDisplay();
}

void Session::EditMode() {
  SetWindowSize(editHeight_, editWidth_);
  mode_ = Mode::Edit;
  RefreshDisplay();
}

void Session::CriticalPathView() {
  SetWindowSize(editHeight_, editWidth_);
  view_ = AnalysisView::CriticalPath;
  RefreshDisplay();
}

void Session::GanttView() {
  view_ = AnalysisView::Gantt;
  RememberEditSize();
  RefreshDisplay();
}

// As the Gantt Chart: the table fills whatever size the window has, and that size is the one
// that Critical Path and Edit Mode restore.
void Session::ScheduleView() {
  view_ = AnalysisView::Schedule;
  RememberEditSize();
  RefreshDisplay();
}

// ---- shut-down ----

void Session::Exit() {
  CloseRequest();
}

bool Session::CloseRequest() {
  bool closing = false;
  Guard([&] {
    // A close request raised by CloseDown itself (after Exit) finds the question asked already.
    if (!shuttingDown_) {
      shuttingDown_ = true;
      if (!OfferToSave()) {
        shuttingDown_ = false;  // the window stays: a later shut-down asks again
        return;
      }
    }
    CloseDown();
    closing = true;
  });
  return closing;
}

void Session::CloseDown() {
  if (closedDown_) return;
  closedDown_ = true;
  shuttingDown_ = true;
  selection_.ClearSelection();
  document_.Close();
  frame_.Close();
}

// ---- the menus ----

void Session::Click(MenuItem item) {
  Guard([&] {
    EndDrag();
    RunCommand(item);
    if (closedDown_) return;
    if (resizedWhileBusy_) {
      resizedWhileBusy_ = false;
      RefreshDisplay();
    }
    Show(Picture::None);
  });
}

void Session::RunCommand(MenuItem item) {
  switch (item) {
    case MenuItem::mnuFileNew:
      New();
      break;
    case MenuItem::mnuFileOpen:
      OpenWeb();
      break;
    case MenuItem::mnuFileSave:
      SaveWeb(SaveMode::ToCurrent);
      break;
    case MenuItem::mnuFileSaveAs:
      SaveWeb(SaveMode::As);
      break;
    case MenuItem::mnuFileExport:
      ExportPicture();
      break;
    case MenuItem::mnuFilePrint:
      PrintPicture();
      break;
    case MenuItem::mnuFileExportSchedule:
      ExportSchedule();
      break;
    case MenuItem::mnuExit:
      Exit();
      break;
    case MenuItem::mnuModeAnalyse:
    case MenuItem::mnuEditAnalyseMode:
      AnalyseMode();
      break;
    case MenuItem::mnuModeEdit:
      EditMode();
      break;
    case MenuItem::mnuAnalyseCriticalTree:
      CriticalPathView();
      break;
    case MenuItem::mnuAnalyseGantt:
      GanttView();
      break;
    case MenuItem::mnuAnalyseSchedule:
      ScheduleView();
      break;
    case MenuItem::mnuHelpBuilding:
      prompts_.Message(kHelpBuildingText, "", Icon::Question, Buttons::OK);
      break;
    case MenuItem::mnuHelpAnalysis:
      prompts_.Message(kHelpAnalysisText, "", Icon::Question, Buttons::OK);
      break;
    case MenuItem::mnuEditAddNode:
      AddNode(clickX_, clickY_);
      break;
    case MenuItem::mnuEditEditNode:
      EditNode(selection_.FromNode);
      break;
    case MenuItem::mnuEditDeleteNode:
      DeleteNodeCommand();
      break;
    case MenuItem::mnuEditAddLink:
      AddLinkCommand();
      break;
    case MenuItem::mnuEditDeleteLink:
      DeleteLinkCommand();
      break;
    case MenuItem::mnuEditClearSelection:
      ClearSelection();
      RefreshDisplay();
      break;
    case MenuItem::mnuEditUndo:
      UndoStep();
      break;
    case MenuItem::mnuEditRedo:
      RedoStep();
      break;
    // The menus themselves run nothing.
    case MenuItem::mnuFile:
    case MenuItem::mnuMode:
    case MenuItem::mnuEdit:
    case MenuItem::mnuAnalyse:
    case MenuItem::mnuHelp:
      break;
  }
}

void Session::AddLinkCommand() {
  if (const NodePtr from = selection_.FromNode) {
    const NodePtr to = selection_.ToNode;
    const LinkResult r = document_.Edit(
        "Add Link", [&](Editor& ed) { return ed.AddLink(from, to, LinkLengthOf(from->Length)); });
    if (to) {
      if (const std::optional<Refusal> refusal = LinkRefusal(r, *from, *to)) {
        ShowError(prompts_, *refusal);
      }
    }
  }
  ClearSelection();
}

void Session::DeleteNodeCommand() {
  if (!selection_.FromNode) return;
  document_.Edit("Delete Node", [&](Editor& ed) { ed.DeleteNode(selection_.FromNode); });
  ClearSelection();
}

void Session::DeleteLinkCommand() {
  if (!selection_.FromNode || !selection_.ToNode) return;
  document_.Edit("Delete Link",
                 [&](Editor& ed) { ed.DeleteLink(selection_.FromNode, selection_.ToNode); });
  ClearSelection();
}

// ---- the mouse ----

void Session::SelectNode(float X, float Y, SelectionEnd end) {
  NodePtr hit;
  document_.web().NodeTable.ForEach([&](const NodePtr& n) {
    if (hit || IsReservedKey(n->Key)) return;
    const float dx = n->X - X;
    const float dy = n->Y - Y;
    const auto squared =
        static_cast<float>(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    if (squared <= kHitRadiusSquared) hit = n;
  });
  if (!hit) {
    ClearSelection();
    return;
  }
  if (hit == selection_.FromNode) return;
  if (end == SelectionEnd::FromNode) {
    selection_.FromNode = hit;
  } else {
    selection_.ToNode = hit;
  }
  SetEditMenu();
  Show(Picture::Selection);
}

void Session::MouseDown(int button, float X, float Y) {
  Guard([&] {
    EndDrag();
    SnapToGrid(X, Y);
    clickX_ = X;
    clickY_ = Y;
    if (button == kRightButton) {
      if (selection_.FromNode) SelectNode(X, Y, SelectionEnd::ToNode);
      // The action menu is disabled in Analyse Mode: no pop-up there.
      if (mode_ == Mode::Edit) {
        TellFrame();  // the pop-up offers what the menu holds now
        if (const std::optional<MenuItem> chosen = prompts_.ActionMenu()) RunCommand(*chosen);
      }
    } else {
      SelectNode(X, Y, SelectionEnd::FromNode);
    }
    if (closedDown_) return;
    RefreshDisplay();
  });
}

void Session::MouseMove(int buttons, float X, float Y) {
  Guard([&] {
    if (!selection_.FromNode || buttons != kLeftButton) return;
    SnapToGrid(X, Y);
    const NodePtr nd = selection_.FromNode;
    if (nd->X == X && nd->Y == Y) return;
    document_.Drag(nd, X, Y);
    Show(Picture::Drag);
  });
}

void Session::MouseUp(int button, float, float) {
  Guard([&] {
    if (button != kLeftButton || !document_.EndDrag()) return;
    // In Analyse Mode the drag drew the edit view: the analysed view comes back.
    if (mode_ == Mode::Analyse) {
      RefreshDisplay();
    } else {
      Show(Picture::None);
    }
  });
}

void Session::EndDrag() {
  if (document_.EndDrag()) Show(Picture::None);
}

// ---- undo and redo ----

void Session::UndoStep() {
  if (document_.Undo()) ShowHistoryStep();
}

void Session::RedoStep() {
  if (document_.Redo()) ShowHistoryStep();
}

void Session::ShowHistoryStep() {
  ClearSelection();
  RefreshDisplay();
}

// ---- the node dialog ----

template <typename Propose>
std::optional<Session::ValidEntry> Session::AskForNode(const std::string& title, Propose proposed) {
  for (;;) {
    const auto [key, lengthText] = proposed();
    const NodeEntry entry = prompts_.NodeDialog(title, key, lengthText);
    if (entry.Cancelled) return std::nullopt;
    std::optional<float> length;
    if (!entry.Key.empty() && !entry.Length.empty()) length = locale_.ParseLength(entry.Length);
    if (!length) {
      prompts_.Message(kNodeEntryText, "", Icon::None, Buttons::OK);
      continue;
    }
    // A key the web file can't hold back whole (pasted control characters, a key longer than
    // the box takes) is refused here, before the web sees it.
    if (entry.Key != key) {
      if (const std::optional<Refusal> bad = UnstorableKeyRefusal(entry.Key)) {
        ShowError(prompts_, *bad);
        continue;
      }
    }
    return ValidEntry{entry.Key, *length, entry.Length};
  }
}

void Session::AddNode(float X, float Y) {
  if (document_.editor().PositionTaken(X, Y)) return;
  // The step begins before the dialogs: undone, it takes NodeCounter back to its value before
  // them too. A cancelled dialog or a refused key makes no step.
  document_.Edit("Add Node", [&](Editor& ed) {
    // Every dialog proposes the next number; at its top the counter stays, and its number is
    // proposed again.
    const std::optional<ValidEntry> entry = AskForNode("Add New Node", [this] {
      return std::pair(std::to_string(document_.NextKeyNumber()), std::string("1"));
    });
    if (!entry) return;
    if (const std::optional<Refusal> refusal = ed.InsertNode(X, Y, entry->Key, entry->Length)) {
      ShowError(prompts_, *refusal);
    }
  });
}

void Session::EditNode(const NodePtr& Nd) {
  if (!Nd) return;
  // Nd is often the selection itself, which a refresh during the modal dialog may clear.
  const NodePtr nd = Nd;
  std::string shownLength;
  const std::optional<ValidEntry> entry = AskForNode("Edit Node", [&] {
    shownLength = locale_.FormatLength(nd->Length);
    return std::pair(nd->Key, shownLength);
  });
  if (!entry) return;
  // A length left as shown keeps its exact value: the text shows at most seven digits.
  const float length = entry->LengthText == shownLength ? nd->Length : entry->Length;
  const std::optional<Refusal> refusal = document_.Edit(
      "Edit Node", [&](Editor& ed) { return ed.UpdateNode(nd, entry->Key, length); });
  if (refusal) ShowError(prompts_, *refusal);
}

}  // namespace tarnel
