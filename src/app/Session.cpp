#include "app/Session.h"

#include <algorithm>
#include <cmath>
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
#include "files/ProjectFile.h"
#include "files/WebFile.h"
#include "model/Grid.h"
#include "model/Layout.h"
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
// The part of an Open's or an Import's progress that reading the file takes; measuring the keys
// (MeasureKeys) takes the rest, reporting after every kKeysPerReport keys.
constexpr double kReadShare = 0.5;
constexpr std::size_t kKeysPerReport = 64;
constexpr const char* kSaveChangesText = "Save changes";
constexpr const char* kImportTitle = "Import";
constexpr const char* kArrangeWebStep = "Arrange Web";
constexpr const char* kCaptionPrefix = "Tarnel - ";
// What a command that ran out of memory says, once its changes are taken back.
constexpr const char* kNoMemoryText = "Cannot finish the command: not enough memory";
constexpr float kHitRadiusSquared = 25600;  // 160 twips
// Zoom in and out by this factor a step (a notch of the wheel with control, a zoom key).
constexpr double kZoomStep = 1.25;
// A notch of the wheel scrolls this far, in twips of the screen: three grid steps at 100 %.
constexpr double kWheelScroll = 1500;
// A drag within this band of an edge of the client area scrolls that way by kEdgeScroll.
constexpr float kEdgeBand = 300;
constexpr double kEdgeScroll = 500;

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
  const Web& web = document_.web();
  const Point at = port_.ToWeb(X, Y);
  NodePtr hit;
  if (port_.Current(web)) {
    hit = NodeOnTop(port_.index(), at.X, at.Y);
  } else {
    // The circle drawn last is on top.
    web.NodeTable.ForEach([&](const NodePtr& n) {
      const double dx = n->X - at.X;
      const double dy = n->Y - at.Y;
      if (dx * dx + dy * dy <= kHitRadiusSquared) hit = n;
    });
  }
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

bool Session::ShowsNodes() const {
  const PictureView shown = ShownView();
  return shown == PictureView::Edit || shown == PictureView::CriticalTree;
}

const WebIndex& Session::Index() {
  const Web& web = document_.web();
  if (!port_.Current(web)) port_.Index(web, surface_, frame_);
  return port_.index();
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
  frame_.SetEnabled(MenuItem::mnuViewArrangeWeb, edit);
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
  const bool nodes = ShowsNodes();
  for (const MenuItem item :
       {MenuItem::mnuViewZoomIn, MenuItem::mnuViewZoomOut, MenuItem::mnuViewActualSize,
        MenuItem::mnuViewFitWeb, MenuItem::mnuViewFindTask}) {
    frame_.SetEnabled(item, nodes);
  }
  frame_.SetScrollBars(nodes || ShowsGantt() ? port_.Bars(ShowsGantt()) : ScrollBars{});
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
                                     selection_, analysisFailureShown_, port_, outlined_.get());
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
        Index();
        port_.DrawEdit(surface_, document_.web(), selection_.FromNode, selection_.ToNode);
        break;
      case Picture::Drag:
        Index();
        port_.DrawEdit(surface_, document_.web(), selection_.FromNode, selection_.FromNode);
        break;
      case Picture::View:
        switch (ShownView()) {
          case PictureView::Edit:
            Index();
            port_.DrawEdit(surface_, document_.web(), selection_.FromNode, selection_.ToNode);
            break;
          case PictureView::CriticalTree:
            Index();
            surface_.Clear();
            port_.DrawCritical(surface_, document_.web(), outlined_.get());
            break;
          case PictureView::Gantt:
            surface_.Clear();
            port_.DrawGantt(surface_, document_.web());
            break;
          case PictureView::Cleared:
          case PictureView::Schedule:
            break;
        }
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
  // A new or opened web shows at 100 % from the origin.
  port_.Reset();
  outlined_.reset();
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

// The first picture of a web measures every key, which takes long where keys are long (four
// seconds for 32,765 keys of 1,500 bytes). Measured here on the window's surface, as part of the
// command's long work, the time is the work's, with its progress and its Cancel, and the
// refresh after it finds the keys measured.
bool Session::MeasureKeys(const Progress& progress) {
  const Web& web = document_.web();
  const auto all = static_cast<double>(std::max<std::size_t>(1, web.NodeTable.Count()));
  std::size_t measured = 0;
  bool goOn = true;
  web.NodeTable.ForEach([&](const NodePtr& n) {
    if (!goOn) return;
    if (measured % kKeysPerReport == 0) goOn = GoOn(progress, static_cast<double>(measured) / all);
    if (!goOn) return;
    surface_.MeasureText(n->Key);
    ++measured;
  });
  return goOn && GoOn(progress, 1);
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
  bool measured = false;
  const ReadOutcome read =
      WithProgress("Reading " + FileNameOf(document_.FileName()), [&](const Progress& progress) {
        ReadOutcome r = document_.Read(Share(progress, 0, kReadShare));
        measured = r.Ok && MeasureKeys(Share(progress, kReadShare, 1));
        return r;
      });
  if (!read.Ok || !measured) {
    // The web is empty, unnamed and unmodified; a cancelled reading says nothing.
    if (!read.Ok && !read.Cancelled) ShowError(prompts_, read.Reason);
    if (read.Ok) {
      ClearWeb();  // cancelled after the reading, as if while it read
      document_.SetFileName("");
    }
    RefreshDisplay();
    return;
  }
  ShowSkipped(prompts_, read.Skipped);
  SetWindowSize(read.Height, read.Width);
  RefreshDisplay();
}

// As Open: the Save changes question first; then the plan chosen replaces the web, which has
// no file then (a Save asks where to put it) and a history of its own. A cancelled dialog
// leaves the web as it was. What the import left out is told in one box, over the web drawn.
void Session::ImportWeb() {
  if (!OfferToSave()) return;
  const std::optional<std::string> path = prompts_.ChooseImportFile(DialogFolder(), kImportTitle);
  if (!path || path->empty()) return;
  ClearWeb();
  bool measured = false;
  const ImportOutcome imported =
      WithProgress("Importing " + FileNameOf(*path), [&](const Progress& progress) {
        ImportOutcome i = document_.Import(*path, Share(progress, 0, kReadShare));
        measured = i.Ok && MeasureKeys(Share(progress, kReadShare, 1));
        return i;
      });
  if (!imported.Ok || !measured) {
    // The web is empty, unnamed and unmodified; a cancelled import says nothing.
    if (!imported.Ok && !imported.Cancelled) ShowError(prompts_, imported.Reason);
    if (imported.Ok) ClearWeb();  // cancelled after the import, as if during it
    RefreshDisplay();
    return;
  }
  RefreshDisplay();
  // A plan laid out wider or taller than the window comes in whole in view, as Fit Web shows it;
  // one that the window holds shows as an opened web does.
  if (ShowsNodes()) {
    Index();
    const Rect& canvas = port_.canvas();
    if (canvas.Width() > frame_.ClientWidth() || canvas.Height() > frame_.ClientHeight()) {
      port_.Fit();
      Show(Picture::View);
    }
  }
  if (!imported.LeftOut.empty()) prompts_.Message(imported.LeftOut, "", Icon::None, Buttons::OK);
}

// Every task on a grid point in columns by rank (ArrangeWeb), as one step.
void Session::ArrangeWebCommand() {
  if (mode_ != Mode::Edit) return;
  const std::vector<Placement> places = ArrangeWeb(document_.web());
  document_.Edit(kArrangeWebStep, [&](Editor& ed) {
    for (const Placement& p : places) ed.MoveNode(p.Nd, p.At.X, p.At.Y);
  });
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
  // The web is in use until the long work under way ends (its dialog's Cancel ends it).
  if (busy_) return false;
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
  port_.Reset();
  outlined_.reset();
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
    case MenuItem::mnuFileImport:
      ImportWeb();
      break;
    case MenuItem::mnuFileExportProject:
      ExportProjectFile();
      break;
    case MenuItem::mnuViewArrangeWeb:
      ArrangeWebCommand();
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
    case MenuItem::mnuView:
      break;
    case MenuItem::mnuViewZoomIn:
    case MenuItem::mnuViewZoomOut:
    case MenuItem::mnuViewActualSize:
    case MenuItem::mnuViewFitWeb:
      if (!ShowsNodes()) break;
      Index();
      if (item == MenuItem::mnuViewZoomIn || item == MenuItem::mnuViewZoomOut) {
        const double factor = item == MenuItem::mnuViewZoomIn ? kZoomStep : 1 / kZoomStep;
        port_.ZoomAbout(factor, frame_.ClientWidth() / 2, frame_.ClientHeight() / 2);
      } else if (item == MenuItem::mnuViewActualSize) {
        port_.SetScale(1);
      } else {
        port_.Fit();
      }
      Show(Picture::View);
      break;
    case MenuItem::mnuViewFindTask:
      FindTask();
      break;
  }
}

// ---- the view ----

void Session::FindTask() {
  if (!ShowsNodes()) return;
  const Web& web = document_.web();
  std::vector<std::string> keys;
  web.NodeTable.ForEach([&](const NodePtr& n) {
    if (!IsReservedKey(n->Key)) keys.push_back(n->Key);
  });
  const std::optional<std::string> key = prompts_.FindTask(keys);
  if (!key) return;
  const NodePtr found = IsReservedKey(*key) ? nullptr : web.NodeTable.Item(*key);
  if (!found) {
    prompts_.Message("No task has the Key " + *key, "Find Task", Icon::None, Buttons::OK);
    return;
  }
  Index();
  port_.CentreOn(found->X, found->Y);
  // Selected as a left press on it selects it; the press's refresh follows.
  clickX_ = found->X;
  clickY_ = found->Y;
  SnapToGrid(clickX_, clickY_);
  if (found != selection_.FromNode) {
    selection_.FromNode = found;
    SetEditMenu();
  }
  RefreshDisplay();
}

void Session::ShowTaskInCriticalPath(const std::string& key) {
  Guard([&] {
    const NodePtr found = IsReservedKey(key) ? nullptr : document_.web().NodeTable.Item(key);
    if (!found || mode_ != Mode::Analyse) return;
    EndDrag();
    CriticalPathView();
    if (ShownView() != PictureView::CriticalTree) return;
    Index();
    port_.CentreOn(found->X, found->Y);
    outlined_ = found;
    Show(Picture::View);
  });
}

void Session::Wheel(int dx, int dy, bool control, bool shift, float X, float Y) {
  Guard([&] {
    const bool gantt = ShowsGantt();
    if (!gantt && !ShowsNodes()) return;
    if (!gantt) Index();
    if (control) {
      if (gantt || dy == 0) return;
      port_.ZoomAbout(std::pow(kZoomStep, dy / 120.0), X, Y);
    } else {
      // A notch scrolls three grid steps of the screen; shift turns the wheel sideways.
      if (shift && dx == 0) std::swap(dx, dy);
      port_.ScrollBy(gantt, -dx / 120.0 * kWheelScroll, -dy / 120.0 * kWheelScroll);
    }
    Show(Picture::View);
  });
}

void Session::Pan(float dx, float dy) {
  Guard([&] {
    const bool gantt = ShowsGantt();
    if (!gantt && !ShowsNodes()) return;
    if (!gantt) Index();
    port_.ScrollBy(gantt, -dx, -dy);
    Show(Picture::View);
  });
}

void Session::ScrollTo(float x, float y) {
  Guard([&] {
    const bool gantt = ShowsGantt();
    if (!gantt && !ShowsNodes()) return;
    if (!gantt) Index();
    port_.ScrollTo(gantt, x, y);
    Show(Picture::View);
  });
}

void Session::ScrollAtEdge(float X, float Y) {
  const float w = frame_.ClientWidth();
  const float h = frame_.ClientHeight();
  const auto step = [](float at, float length) -> double {
    if (at < kEdgeBand) return -kEdgeScroll;
    if (at > length - kEdgeBand) return kEdgeScroll;
    return 0;
  };
  const double dx = step(X, w);
  const double dy = step(Y, h);
  if (dx != 0 || dy != 0) port_.ScrollBy(false, dx, dy);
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
  const NodePtr hit = PressedNode(Index(), X, Y);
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
    outlined_.reset();
    // The press on the web, through the view.
    const Point at = port_.ToWeb(X, Y);
    X = at.X;
    Y = at.Y;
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
    const ViewTransform before = port_.transform();
    if (ShowsNodes()) {
      Index();
      ScrollAtEdge(X, Y);
    }
    const Point at = port_.ToWeb(X, Y);
    X = at.X;
    Y = at.Y;
    SnapToGrid(X, Y);
    const NodePtr nd = selection_.FromNode;
    if (nd->X == X && nd->Y == Y) {
      if (!(port_.transform() == before)) Show(Picture::Drag);  // the canvas scrolled
      return;
    }
    document_.Drag(nd, X, Y);
    port_.Moved(nd);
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
