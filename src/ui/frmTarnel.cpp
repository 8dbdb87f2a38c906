#include "ui/frmTarnel.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include "ui/QtPrompts.h"
#include "ui/QtText.h"
#include "ui/ScheduleTable.h"

namespace tarnel {

namespace {

constexpr int kClientWidthTwips = 8025;
constexpr int kClientHeightTwips = 6510;

// A size from a file may be anything; far beyond any screen it is held at a million pixels.
int TwipsToPixels(double twips, double dpi) {
  const double px = twips * dpi / kTwipsPerInch;
  // A negated test, because every comparison with NaN is false. Bounding the value before rounding
  // keeps the result within int.
  if (!(px > -1e6)) return -1000000;  // NaN too
  return static_cast<int>(std::lround(std::min(px, 1e6)));
}

}  // namespace

// ---- the client area ----

ClientArea::ClientArea(QWidget* parent)
    : QWidget(parent),
      schedule_(new ScheduleTable(this)),
      horizontal_(new QScrollBar(Qt::Horizontal, this)),
      vertical_(new QScrollBar(Qt::Vertical, this)),
      repeatDrag_(new QTimer(this)) {
  setObjectName("ClientArea");
  // The order of the table's rows is the session's: a click on a header asks it.
  schedule_->Model().SetSortRequest([this](const ScheduleOrder& order) {
    if (app_ != nullptr) app_->SortSchedule(order);
  });
  setAttribute(Qt::WA_OpaquePaintEvent);  // the picture covers the whole area
  schedule_->hide();
  horizontal_->setObjectName("HorizontalScrollBar");
  vertical_->setObjectName("VerticalScrollBar");
  for (QScrollBar* bar : {horizontal_, vertical_}) {
    bar->hide();
    bar->setCursor(Qt::ArrowCursor);
    connect(bar, &QScrollBar::valueChanged, this, [this] { BarsMoved(); });
  }
  // A double click on a row of the Schedule shows its task in the critical path view.
  connect(schedule_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    if (app_ == nullptr || !index.isValid()) return;
    const std::string key = schedule_->Model().RowAt(index.row()).Key;
    app_->ShowTaskInCriticalPath(key);
    update();
  });
  repeatDrag_->setInterval(50);
  connect(repeatDrag_, &QTimer::timeout, this, [this] {
    if (app_ == nullptr || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
      repeatDrag_->stop();
      return;
    }
    app_->MouseMove(kLeftButton, static_cast<float>(dragAt_.x()), static_cast<float>(dragAt_.y()));
    update();
  });
}

void ClientArea::SetScrollBars(const ScrollBars& bars) {
  settingBars_ = true;
  const auto tell = [this](QScrollBar* bar, const ScrollBar& b, bool across) {
    if (!b.Shown()) {
      bar->hide();
      bar->setRange(0, 0);
      return;
    }
    const auto px = [&](double twips) {
      const QPointF p = ToPixels(QPointF(twips, twips));
      return static_cast<int>(std::lround(across ? p.x() : p.y()));
    };
    bar->setRange(0, std::max(1, px(b.Length - b.Page)));
    bar->setPageStep(std::max(1, px(b.Page)));
    bar->setSingleStep(std::max(1, px(500)));
    bar->setValue(px(b.Position));
    bar->show();
  };
  tell(horizontal_, bars.Horizontal, true);
  tell(vertical_, bars.Vertical, false);
  PlaceBars();
  settingBars_ = false;
}

void ClientArea::PlaceBars() {
  const int h = horizontal_->sizeHint().height();
  const int v = vertical_->sizeHint().width();
  const bool both = horizontal_->isVisible() && vertical_->isVisible();
  horizontal_->setGeometry(0, height() - h, width() - (both ? v : 0), h);
  vertical_->setGeometry(width() - v, 0, v, height() - (both ? h : 0));
}

void ClientArea::BarsMoved() {
  if (settingBars_ || app_ == nullptr) return;
  const QPointF t = ToTwips(QPointF(horizontal_->value(), vertical_->value()));
  app_->ScrollTo(static_cast<float>(t.x()), static_cast<float>(t.y()));
  update();
}

void ClientArea::wheelEvent(QWheelEvent* event) {
  event->accept();
  if (app_ == nullptr) return;
  const QPoint delta = event->angleDelta();
  const QPointF t = ToTwips(event->position());
  app_->Wheel(delta.x(), delta.y(), event->modifiers() & Qt::ControlModifier,
              event->modifiers() & Qt::ShiftModifier, static_cast<float>(t.x()),
              static_cast<float>(t.y()));
  update();
}

void ClientArea::ShowPicture() {
  if (!schedule_->isHidden()) schedule_->hide();
}

void ClientArea::ShowSchedule(std::vector<ScheduleRow> rows, const ScheduleOrder& order) {
  schedule_->SetRows(std::move(rows), order);
  if (schedule_->isHidden()) {
    schedule_->setGeometry(rect());
    schedule_->show();
    schedule_->setFocus();
  }
}

bool ClientArea::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QPointF t = ToTwips(help->pos());
  const std::string tip =
      app_ != nullptr ? app_->ToolTipAt(static_cast<float>(t.x()), static_cast<float>(t.y()))
                      : std::string();
  if (tip.empty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    // A key such as "<b>" shows as typed.
    QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(ToQString(tip)), this);
  }
  return true;
}

// At 96 dpi a pixel is 15 twips, so the point (10, 20) becomes (150, 300).
QPointF ClientArea::ToTwips(QPointF pixels) const {
  return {pixels.x() * kTwipsPerInch / logicalDpiX(), pixels.y() * kTwipsPerInch / logicalDpiY()};
}

QPointF ClientArea::ToPixels(QPointF twips) const {
  return {twips.x() * logicalDpiX() / kTwipsPerInch, twips.y() * logicalDpiY() / kTwipsPerInch};
}

void ClientArea::ApplySize() {
  surface_.SetSize(size(), devicePixelRatioF(), logicalDpiX(), logicalDpiY());
}

void ClientArea::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QImage& image = surface_.Image();
  // The picture is in device pixels; the painter places it by its devicePixelRatio.
  painter.fillRect(event->rect(), palette().window());
  painter.drawImage(QPointF(0, 0), image);
}

void ClientArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  schedule_->setGeometry(rect());
  PlaceBars();
  ApplySize();
  if (app_ != nullptr) app_->Resized();
  update();
}

namespace {
// The button as the session counts it; 0 for any other.
int ButtonOf(const QMouseEvent* event) {
  switch (event->button()) {
    case Qt::LeftButton:
      return kLeftButton;
    case Qt::RightButton:
      return kRightButton;
    case Qt::MiddleButton:
      return kMiddleButton;
    default:
      return 0;
  }
}
}  // namespace

void ClientArea::mousePressEvent(QMouseEvent* event) {
  const int button = ButtonOf(event);
  event->accept();
  if (button == 0 || app_ == nullptr) return;
  if (button == kMiddleButton) {
    // A pan or a press: which, its moves and its release tell.
    middleAt_ = middleNow_ = event->position();
    panning_ = false;
    return;
  }
  if (button == kLeftButton) {
    dragAt_ = ToTwips(event->position());
    repeatDrag_->start();
  }
  const QPointF t = ToTwips(event->position());
  app_->MouseDown(button, static_cast<float>(t.x()), static_cast<float>(t.y()));
  update();
}

void ClientArea::mouseReleaseEvent(QMouseEvent* event) {
  const int button = ButtonOf(event);
  event->accept();
  if (button == 0 || app_ == nullptr) return;
  if (button == kLeftButton) repeatDrag_->stop();
  if (button == kMiddleButton && middleAt_) {
    const QPointF at = *middleAt_;
    const bool panned = panning_;
    middleAt_.reset();
    panning_ = false;
    if (panned) return;
    // Not moved: a press of the middle button, which selects as the left one does.
    const QPointF p = ToTwips(at);
    app_->MouseDown(kMiddleButton, static_cast<float>(p.x()), static_cast<float>(p.y()));
  }
  const QPointF t = ToTwips(event->position());
  app_->MouseUp(button, static_cast<float>(t.x()), static_cast<float>(t.y()));
  update();
}

void ClientArea::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (app_ == nullptr) return;
  int buttons = 0;
  if (event->buttons() & Qt::LeftButton) buttons += kLeftButton;
  if (event->buttons() & Qt::RightButton) buttons += kRightButton;
  if (event->buttons() & Qt::MiddleButton) buttons += kMiddleButton;
  if (middleAt_ && (event->buttons() & Qt::MiddleButton)) {
    const QPointF now = event->position();
    // A few pixels of a shaking hand are still a press.
    if (!panning_ && (now - *middleAt_).manhattanLength() < QApplication::startDragDistance()) {
      return;
    }
    panning_ = true;
    const QPointF by = ToTwips(now) - ToTwips(middleNow_);
    middleNow_ = now;
    app_->Pan(static_cast<float>(by.x()), static_cast<float>(by.y()));
    update();
    return;
  }
  const QPointF t = ToTwips(event->position());
  if (buttons == kLeftButton) dragAt_ = t;
  app_->MouseMove(buttons, static_cast<float>(t.x()), static_cast<float>(t.y()));
  update();
}

// ---- the main window ----

frmTarnel::frmTarnel(std::string programFolder, std::string documentsFolder, Prompts* prompts,
                     QWidget* parent)
    : QMainWindow(parent) {
  // Made here, after every member: adding a child already raises an event of this window.
  client_ = new ClientArea(this);
  setObjectName("frmTarnel");
  setWindowTitle(kAppTitle);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setCentralWidget(client_);
  BuildMenus();

  if (prompts == nullptr) {
    ownPrompts_ =
        std::make_unique<QtPrompts>(this, Menu(MenuItem::mnuEdit), [this] { client_->update(); });
    prompts = ownPrompts_.get();
  }
  // The print dialog: the long work of the print steps aside for it.
  pictures_ = std::make_unique<QtPictureOutput>(client_, [this] {
    client_->update();
    if (ownPrompts_) ownPrompts_->SetLongWorkAside();
  });
  app_ = std::make_unique<Session>(*this, client_->surface(), *prompts, locale_,
                                   std::move(programFolder), std::move(documentsFolder),
                                   pictures_.get());
  client_->SetSession(app_.get());

  // The client area as designed, the menu bar above it, centred on the screen.
  const int w = TwipsToPixels(kClientWidthTwips, logicalDpiX());
  const int h = TwipsToPixels(kClientHeightTwips, logicalDpiY());
  int bar = 0;
  if (!menuBar()->isNativeMenuBar()) {
    bar = menuBar()->heightForWidth(w);
    if (bar < 0) bar = menuBar()->sizeHint().height();
  }
  resize(w, h + bar);
  if (const QScreen* s = screen()) {
    setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), s->availableGeometry()));
  }
}

frmTarnel::~frmTarnel() {
  client_->SetSession(nullptr);
}

void frmTarnel::Start() {
  app_->Start();
}

// A menu is entered twice, as itself and by its menuAction, so that Enabled and SetEnabled work on
// a whole menu too.
QMenu* frmTarnel::AddMenu(MenuItem item, const char* caption) {
  auto* menu = new QMenu(caption, this);
  const QString name = ToQString(MenuItemName(item));
  menu->setObjectName(name);
  menu->menuAction()->setObjectName(name);
  menus_[static_cast<int>(item)] = menu;
  actions_[static_cast<int>(item)] = menu->menuAction();
  return menu;
}

QAction* frmTarnel::AddItem(QMenu* menu, MenuItem item, const char* caption, bool checkable) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(ToQString(MenuItemName(item)));
  action->setCheckable(checkable);
  action->setShortcuts({});
  // Without this, macOS may move an item such as Exit to the application menu, judging by its
  // text.
  action->setMenuRole(QAction::NoRole);
  actions_[static_cast<int>(item)] = action;
  return action;
}

QAction* frmTarnel::AddSeparator(QMenu* menu, const char* name) {
  QAction* action = menu->addSeparator();
  action->setObjectName(name);
  return action;
}

void frmTarnel::BuildMenus() {
  using M = MenuItem;
  QMenuBar* bar = menuBar();

  QMenu* file = AddMenu(M::mnuFile, "File");
  AddItem(file, M::mnuFileNew, "New");
  AddItem(file, M::mnuFileOpen, "Open...");
  AddItem(file, M::mnuFileImport, "Import...");
  AddSeparator(file, "mnuSep1");
  AddItem(file, M::mnuFileSave, "Save");
  AddItem(file, M::mnuFileSaveAs, "Save As...");
  AddSeparator(file, "mnuSep5");
  AddItem(file, M::mnuFileExport, "Export Picture...");
  AddItem(file, M::mnuFileExportSchedule, "Export Schedule...")->setEnabled(false);
  AddItem(file, M::mnuFileExportProject, "Export Project...");
  AddItem(file, M::mnuFilePrint, "Print...");
  AddSeparator(file, "mnuSep2");
  AddItem(file, M::mnuExit, "Exit");
  bar->addMenu(file);

  QMenu* mode = AddMenu(M::mnuMode, "Mode");
  AddItem(mode, M::mnuModeAnalyse, "Analyse Mode", true);
  AddItem(mode, M::mnuModeEdit, "Edit Mode", true)->setChecked(true);
  bar->addMenu(mode);

  // The action menu: only ever a pop-up at the pointer, never visible in the menu bar. It is the
  // bar's all the same, so that a screen reader finds it and its items, as the other menus'.
  QMenu* edit = AddMenu(M::mnuEdit, "Edit");
  AddItem(edit, M::mnuEditAddNode, "Add Node");
  AddItem(edit, M::mnuEditEditNode, "Edit Node");
  AddItem(edit, M::mnuEditDeleteNode, "Delete Node");
  AddSeparator(edit, "mnuSep3");
  AddItem(edit, M::mnuEditAddLink, "Add Link");
  AddItem(edit, M::mnuEditDeleteLink, "Delete Link");
  AddSeparator(edit, "mnuSep4");
  AddItem(edit, M::mnuEditClearSelection, "Clear Selection");
  AddItem(edit, M::mnuEditAnalyseMode, "Analyse Mode");
  AddSeparator(edit, "mnuSep6");
  AddItem(edit, M::mnuEditUndo, "Undo");
  AddItem(edit, M::mnuEditRedo, "Redo");
  // Through an action of its own: a hidden action is a disabled one, and the menu's own action
  // tells whether it is enabled.
  auto* inBar = new QAction(edit->title(), bar);
  inBar->setObjectName("mnuEditInBar");
  inBar->setMenu(edit);
  inBar->setVisible(false);
  bar->addAction(inBar);

  QMenu* analyse = AddMenu(M::mnuAnalyse, "Analysis");
  AddItem(analyse, M::mnuAnalyseCriticalTree, "Critical Path", true)->setChecked(true);
  AddItem(analyse, M::mnuAnalyseGantt, "Gantt Chart", true);
  AddItem(analyse, M::mnuAnalyseSchedule, "Schedule", true);
  bar->addMenu(analyse);
  analyse->menuAction()->setEnabled(false);

  QMenu* view = AddMenu(M::mnuView, "View");
  AddItem(view, M::mnuViewZoomIn, "Zoom In");
  AddItem(view, M::mnuViewZoomOut, "Zoom Out");
  AddItem(view, M::mnuViewActualSize, "Actual Size");
  AddItem(view, M::mnuViewFitWeb, "Fit Web");
  AddSeparator(view, "mnuSep7");
  AddItem(view, M::mnuViewFindTask, "Find Task...");
  AddSeparator(view, "mnuSep8");
  AddItem(view, M::mnuViewArrangeWeb, "Arrange Web");
  bar->addMenu(view);

  QMenu* help = AddMenu(M::mnuHelp, "Help");
  AddItem(help, M::mnuHelpBuilding, "Building Webs");
  AddItem(help, M::mnuHelpAnalysis, "Analysis");
  bar->addMenu(help);

  // Every command but the action menu's runs through Click; the action menu's item comes
  // back from the pop-up to the press handler, which runs it.
  for (QMenu* menu : {file, mode, analyse, view, help}) {
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      const auto at = std::find(actions_.begin(), actions_.end(), action);
      const auto item = static_cast<MenuItem>(at - actions_.begin());
      // Qt flips a checkable item's tick before it reports the click; the session sets every
      // tick from its own state at the end of the command.
      connect(action, &QAction::triggered, this, [this, item] {
        app_->Click(item);
        client_->update();
      });
    }
  }

  // The platform's undo and redo keys work for the whole window, in either mode; the items
  // themselves show no key.
  // The platform's keys, and the common ones wherever it lacks them.
  const auto keys = [](QKeySequence::StandardKey standard,
                       std::initializer_list<const char*> more) {
    QList<QKeySequence> list = QKeySequence::keyBindings(standard);
    for (const char* key : more) {
      if (!list.contains(QKeySequence(key))) list.append(QKeySequence(key));
    }
    return list;
  };
  // So do the zoom keys, Ctrl+0 for Fit Web and the find key for Find Task.
  for (const auto& [item, sequences] :
       {std::pair(M::mnuEditUndo, keys(QKeySequence::Undo, {"Ctrl+Z"})),
        std::pair(M::mnuEditRedo, keys(QKeySequence::Redo, {"Ctrl+Shift+Z", "Ctrl+Y"})),
        std::pair(M::mnuViewZoomIn, keys(QKeySequence::ZoomIn, {"Ctrl++", "Ctrl+="})),
        std::pair(M::mnuViewZoomOut, keys(QKeySequence::ZoomOut, {"Ctrl+-"})),
        std::pair(M::mnuViewFitWeb, keys(QKeySequence::UnknownKey, {"Ctrl+0"})),
        std::pair(M::mnuViewFindTask, keys(QKeySequence::Find, {"Ctrl+F"}))}) {
    for (const QKeySequence& sequence : sequences) {
      auto* shortcut = new QShortcut(sequence, this);
      shortcut->setContext(Qt::WindowShortcut);
      connect(shortcut, &QShortcut::activated, this, [this, item = item] {
        app_->Click(item);
        client_->update();
      });
    }
  }
}

// ---- Frame ----

float frmTarnel::Width() const {
  return static_cast<float>(frameGeometry().width() * kTwipsPerInch / logicalDpiX());
}

float frmTarnel::Height() const {
  return static_cast<float>(frameGeometry().height() * kTwipsPerInch / logicalDpiY());
}

float frmTarnel::ClientWidth() const {
  return static_cast<float>(client_->width() * kTwipsPerInch / client_->logicalDpiX());
}

float frmTarnel::ClientHeight() const {
  return static_cast<float>(client_->height() * kTwipsPerInch / client_->logicalDpiY());
}

// The window takes whole pixels only, so a width read back may differ: at 96 dpi 8030 twips become
// 535 pixels, which read as 8025.
void frmTarnel::SetWidth(float twips) {
  SetOuterSize(TwipsToPixels(twips, logicalDpiX()), frameGeometry().height());
}

void frmTarnel::SetHeight(float twips) {
  SetOuterSize(frameGeometry().width(), TwipsToPixels(twips, logicalDpiY()));
}

void frmTarnel::SetOuterSize(int width, int height) {
  // Done before measuring, because a maximised or full-screen window has other outer and inner
  // sizes than the restored one.
  if (isMaximized() || isMinimized() || isFullScreen()) showNormal();
  const QRect outer = frameGeometry();
  const QRect inner = geometry();
  const int frameW = outer.width() - inner.width();
  const int frameH = outer.height() - inner.height();
  QRect area = outer;
  if (const QScreen* s = screen()) area = s->availableGeometry();
  // At least one pixel stays inside the frame. The inner max keeps the upper bound from falling
  // below the lower one, which std::clamp does not allow.
  width = std::clamp(width, frameW + 1, std::max(frameW + 1, area.width()));
  height = std::clamp(height, frameH + 1, std::max(frameH + 1, area.height()));
  resize(width - frameW, height - frameH);
  // Moved back inside the available area where the new size sticks out of it.
  QRect now = frameGeometry();
  QPoint to = now.topLeft();
  // QRect::right is the last pixel inside, hence the + 1: in an area from 0 to 1919 a window 600
  // wide moves to 1320. The max keeps the left edge from going beyond the area's.
  if (now.right() > area.right()) to.setX(std::max(area.left(), area.right() - now.width() + 1));
  if (now.bottom() > area.bottom()) {
    to.setY(std::max(area.top(), area.bottom() - now.height() + 1));
  }
  if (to != now.topLeft()) move(to);
}

void frmTarnel::SetCaption(const std::string& caption) {
  // Qt reads "[*]" in a title as the place of its modified mark; doubled, it shows as typed.
  QString title = QString::fromStdString(caption);
  title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
  setWindowTitle(title);
}

void frmTarnel::SetItemCaption(MenuItem item, const std::string& caption) {
  // "&" stands for itself: no item has an access letter.
  QString text = ToQString(caption);
  text.replace(QLatin1Char('&'), QLatin1String("&&"));
  Action(item)->setText(text);
}

void frmTarnel::SetChecked(MenuItem item, bool checked) {
  // A tick set from code is not a click: setChecked does not emit triggered, and the blocker holds
  // back toggled too.
  const QSignalBlocker block(Action(item));
  Action(item)->setChecked(checked);
}

void frmTarnel::SetEnabled(MenuItem item, bool enabled) {
  Action(item)->setEnabled(enabled);
}

void frmTarnel::ShowPicture() {
  client_->ShowPicture();
}

void frmTarnel::SetScrollBars(const ScrollBars& bars) {
  client_->SetScrollBars(bars);
}

void frmTarnel::ShowSchedule(std::vector<ScheduleRow> rows, const ScheduleOrder& order) {
  client_->ShowSchedule(std::move(rows), order);
}

// Goes through closeEvent, so a close from the core and one from the title bar both call
// CloseRequest.
void frmTarnel::Close() {
  close();
}

// ---- events ----

void frmTarnel::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!loaded_) {
    loaded_ = true;
    app_->Load();
    unframedStart_ = StartingSize{frameGeometry().size() - geometry().size(), geometry().size()};
  }
}

// Also sees events raised during construction; unframedStart_ is empty until the first showing, so
// app_ is not touched before it exists. The base class goes first, so the sizes compared are those
// after the event.
bool frmTarnel::event(QEvent* event) {
  const bool done = QMainWindow::event(event);
  // Window managers tell of their frame by a move, an activation or only the next paint.
  if (unframedStart_) RecordFramedStartingSize();
  return done;
}

void frmTarnel::RecordFramedStartingSize() {
  if (!unframedStart_ || frameGeometry().size() - geometry().size() == unframedStart_->frame) {
    return;
  }
  // Only while the window still has its starting size (the session keeps a size that a command
  // has recorded since).
  if (geometry().size() == unframedStart_->client) app_->FrameArrived();
  unframedStart_.reset();
}

void frmTarnel::closeEvent(QCloseEvent* event) {
  // Refused when the Save changes question was cancelled or the save it asked for failed.
  if (app_->CloseRequest()) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace tarnel
