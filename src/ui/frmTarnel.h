#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QWidget>

#include "app/Frame.h"
#include "app/Session.h"
#include "ui/QtNumberLocale.h"
#include "ui/QtPictureOutput.h"
#include "ui/QtSurface.h"

class QAction;
class QMenu;
class QScrollBar;
class QTimer;

namespace tarnel {

class QtPrompts;
class ScheduleTable;

// The client area of the main window: shows the drawing surface's picture, or the Schedule
// view's table over all of it, and passes the mouse, its size changes and the requests for a
// tool-tip on to the window's behaviour.
class ClientArea : public QWidget {
  Q_OBJECT

 public:
  explicit ClientArea(QWidget* parent);

  QtSurface& surface() { return surface_; }
  void SetSession(Session* app) { app_ = app; }

  // The point in twips from the top-left corner of the client area.
  QPointF ToTwips(QPointF pixels) const;
  QPointF ToPixels(QPointF twips) const;

  void ShowPicture();
  void ShowSchedule(std::vector<ScheduleRow> rows, const ScheduleOrder& order);
  ScheduleTable& schedule() { return *schedule_; }
  // The scroll bars over the picture, along its right and bottom edges, shown where there is
  // more to see than the client area holds.
  void SetScrollBars(const ScrollBars& bars);
  QScrollBar& horizontalBar() { return *horizontal_; }
  QScrollBar& verticalBar() { return *vertical_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void ApplySize();
  void PlaceBars();
  // A scroll bar was moved by the user: the view follows it.
  void BarsMoved();

  QtSurface surface_;
  Session* app_ = nullptr;
  ScheduleTable* schedule_;  // a child, hidden while the picture shows
  QScrollBar* horizontal_;   // children over the picture
  QScrollBar* vertical_;
  bool settingBars_ = false;  // the bars are being told, not moved by the user
  // A middle press: where it was and where the pointer is now, until it is released. It
  // pans once it has moved; released where it was pressed, it is a press as before.
  std::optional<QPointF> middleAt_;
  QPointF middleNow_;
  bool panning_ = false;
  // While the left button is held, the last move is made again now and then: a drag held at
  // an edge of the client area goes on scrolling.
  QTimer* repeatDrag_;
  QPointF dragAt_;
};

// The main window: the menu bar, the client area and the frame that the core reads and sets.
class frmTarnel : public QMainWindow, public Frame {
  Q_OBJECT

 public:
  // prompts: the boxes and dialogs to use; nullptr for the window's own (tests pass a
  // scripted one). The folders are those that Session takes.
  explicit frmTarnel(std::string programFolder, std::string documentsFolder,
                     Prompts* prompts = nullptr, QWidget* parent = nullptr);
  ~frmTarnel() override;

  // Start-up before the window is first shown.
  void Start();

  Session& app() { return *app_; }
  ClientArea& client() { return *client_; }
  QtPictureOutput& pictures() { return *pictures_; }
  QMenu* Menu(MenuItem item) const { return menus_[static_cast<int>(item)]; }
  QAction* Action(MenuItem item) const { return actions_[static_cast<int>(item)]; }

  // Frame
  float Width() const override;
  float Height() const override;
  void SetWidth(float twips) override;
  void SetHeight(float twips) override;
  float ClientWidth() const override;
  float ClientHeight() const override;
  void SetCaption(const std::string& caption) override;
  void SetItemCaption(MenuItem item, const std::string& caption) override;
  void SetChecked(MenuItem item, bool checked) override;
  void SetEnabled(MenuItem item, bool enabled) override;
  void ShowPicture() override;
  void SetScrollBars(const ScrollBars& bars) override;
  void ShowSchedule(std::vector<ScheduleRow> rows, const ScheduleOrder& order) override;
  void Close() override;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  QMenu* AddMenu(MenuItem item, const char* caption);
  QAction* AddItem(QMenu* menu, MenuItem item, const char* caption, bool checkable = false);
  QAction* AddSeparator(QMenu* menu, const char* name);
  // Sets the outer size in pixels, restoring a maximised or minimised window first and
  // keeping the window inside the screen's available area.
  void SetOuterSize(int width, int height);
  // The window system may put its frame around the window only after it is shown, so the
  // starting size recorded at the first showing can lack it; it is recorded again once.
  void RecordFramedStartingSize();

  ClientArea* client_ = nullptr;
  std::array<QMenu*, kMenuItemCount> menus_{};
  std::array<QAction*, kMenuItemCount> actions_{};
  QtNumberLocale locale_;
  std::unique_ptr<QtPrompts> ownPrompts_;
  std::unique_ptr<QtPictureOutput> pictures_;
  std::unique_ptr<Session> app_;
  bool loaded_ = false;
  struct StartingSize {
    QSize frame;  // frame size less client size when it was recorded
    QSize client;
  };
  std::optional<StartingSize> unframedStart_;  // until the frame has come
};

}  // namespace tarnel
