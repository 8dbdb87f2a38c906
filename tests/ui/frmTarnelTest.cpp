#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include "WindowFixture.h"
#include "model/Grid.h"

namespace tarnel::test {
namespace {

using M = MenuItem;

QString Name(MenuItem item) {
  return QString::fromLatin1(MenuItemName(item).data());
}

int Px(double twips, double dpi) {
  return static_cast<int>(std::lround(twips * dpi / 1440));
}

class frmTarnelTest : public WindowFixture {};

TEST_F(frmTarnelTest, StartsWithTheDesignedWindowAndMenuBar) {
  EXPECT_EQ(window->windowTitle(), "Tarnel");
  EXPECT_EQ(client().size(),
            QSize(Px(8025, client().logicalDpiX()), Px(6510, client().logicalDpiY())));
  EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_LT(window->minimumWidth(), window->maximumWidth());  // sizable
  const QPoint off =
      window->frameGeometry().center() - window->screen()->availableGeometry().center();
  EXPECT_LE(off.manhattanLength(), 40) << "centred on the screen";

  // The bar shows File, Mode, Analysis, View and Help; the action menu "Edit" is not in it.
  QStringList bar;
  for (const QAction* a : window->menuBar()->actions()) {
    if (a->isVisible()) bar << a->objectName() + "=" + a->text();
  }
  EXPECT_EQ(bar, QStringList({"mnuFile=File", "mnuMode=Mode", "mnuAnalyse=Analysis", "mnuView=View",
                              "mnuHelp=Help"}));
  QMenu* edit = window->findChild<QMenu*>("mnuEdit");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->title(), "Edit");

  // Each menu's items in order: name, caption ("-" for a separator), tick, enabled.
  struct Row {
    const char* name;
    const char* caption;
    bool ticked;
    bool enabled;
  };
  const std::vector<std::pair<M, std::vector<Row>>> menus = {
      {M::mnuFile,
       {{"mnuFileNew", "New", false, true},
        {"mnuFileOpen", "Open...", false, true},
        {"mnuFileImport", "Import...", false, true},
        {"mnuSep1", "-", false, true},
        {"mnuFileSave", "Save", false, true},
        {"mnuFileSaveAs", "Save As...", false, true},
        {"mnuSep5", "-", false, true},
        {"mnuFileExport", "Export Picture...", false, true},
        {"mnuFileExportSchedule", "Export Schedule...", false, false},
        {"mnuFileExportProject", "Export Project...", false, true},
        {"mnuFilePrint", "Print...", false, true},
        {"mnuSep2", "-", false, true},
        {"mnuExit", "Exit", false, true}}},
      {M::mnuMode,
       {{"mnuModeAnalyse", "Analyse Mode", false, true}, {"mnuModeEdit", "Edit Mode", true, true}}},
      {M::mnuEdit,
       {{"mnuEditAddNode", "Add Node", false, true},
        {"mnuEditEditNode", "Edit Node", false, false},
        {"mnuEditDeleteNode", "Delete Node", false, false},
        {"mnuSep3", "-", false, true},
        {"mnuEditAddLink", "Add Link", false, false},
        {"mnuEditDeleteLink", "Delete Link", false, false},
        {"mnuSep4", "-", false, true},
        {"mnuEditClearSelection", "Clear Selection", false, true},
        {"mnuEditAnalyseMode", "Analyse Mode", false, true},
        {"mnuSep6", "-", false, true},
        {"mnuEditUndo", "Undo", false, false},
        {"mnuEditRedo", "Redo", false, false}}},
      {M::mnuAnalyse,
       {{"mnuAnalyseCriticalTree", "Critical Path", true, true},
        {"mnuAnalyseGantt", "Gantt Chart", false, true},
        {"mnuAnalyseSchedule", "Schedule", false, true}}},
      {M::mnuView,
       {{"mnuViewZoomIn", "Zoom In", false, true},
        {"mnuViewZoomOut", "Zoom Out", false, true},
        {"mnuViewActualSize", "Actual Size", false, true},
        {"mnuViewFitWeb", "Fit Web", false, true},
        {"mnuSep7", "-", false, true},
        {"mnuViewFindTask", "Find Task...", false, true},
        {"mnuSep8", "-", false, true},
        {"mnuViewArrangeWeb", "Arrange Web", false, true}}},
      {M::mnuHelp,
       {{"mnuHelpBuilding", "Building Webs", false, true},
        {"mnuHelpAnalysis", "Analysis", false, true}}},
  };
  for (const auto& [menuItem, rows] : menus) {
    QMenu* menu = window->findChild<QMenu*>(Name(menuItem));
    ASSERT_NE(menu, nullptr) << Name(menuItem).toStdString();
    EXPECT_EQ(window->Action(menuItem)->isEnabled(), menuItem != M::mnuAnalyse);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), qsizetype(rows.size())) << Name(menuItem).toStdString();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const Row& r = rows[i];
      const QAction* a = actions[qsizetype(i)];
      const std::string where = r.name;
      EXPECT_EQ(a->objectName(), QString(r.name)) << where;
      EXPECT_EQ(a->isSeparator() ? QString("-") : a->text(), QString(r.caption)) << where;
      EXPECT_EQ(a->isChecked(), r.ticked) << where;
      EXPECT_EQ(a->isEnabled(), r.enabled) << where;
      // Every item but a separator is the window's action of its MenuItem.
      if (a->isSeparator()) continue;
      bool found = false;
      for (int k = 0; k < kMenuItemCount; ++k) {
        const auto item = static_cast<M>(k);
        if (Name(item) == QString(r.name)) {
          EXPECT_EQ(window->Action(item), a) << where;
          found = true;
        }
      }
      EXPECT_TRUE(found) << where;
    }
  }
  // The mode and view items carry ticks; no item has a shortcut key or an access letter.
  for (M item : {M::mnuModeAnalyse, M::mnuModeEdit, M::mnuAnalyseCriticalTree, M::mnuAnalyseGantt,
                 M::mnuAnalyseSchedule}) {
    EXPECT_TRUE(window->Action(item)->isCheckable()) << Name(item).toStdString();
  }
  for (const QAction* a : window->findChildren<QAction*>()) {
    EXPECT_TRUE(a->shortcuts().isEmpty()) << a->objectName().toStdString();
    EXPECT_FALSE(a->text().contains('&')) << a->objectName().toStdString();
  }
}

// A screen reader finds the action menu, never visible in the menu bar, and its items as it
// finds the other menus', and sees it while it is open.
TEST_F(frmTarnelTest, TheActionMenuIsOnTheAccessibilityTreeWithItsItems) {
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(window->menuBar());
  ASSERT_NE(bar, nullptr);
  QAccessibleInterface* edit = nullptr;
  for (int i = 0; i < bar->childCount(); ++i) {
    if (bar->child(i)->text(QAccessible::Name) == "Edit") edit = bar->child(i);
  }
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(edit->childCount(), 1);
  QAccessibleInterface* popup = edit->child(0);
  EXPECT_EQ(popup->role(), QAccessible::PopupMenu);
  QStringList items;
  for (int i = 0; i < popup->childCount(); ++i) {
    if (popup->child(i)->role() != QAccessible::Separator) {
      items << popup->child(i)->text(QAccessible::Name);
    }
  }
  EXPECT_EQ(items, QStringList({"Add Node", "Edit Node", "Delete Node", "Add Link", "Delete Link",
                                "Clear Selection", "Analyse Mode", "Undo", "Redo"}));
  EXPECT_TRUE(popup->state().invisible);
  QMenu* menu = window->Menu(M::mnuEdit);
  menu->popup(window->mapToGlobal(QPoint(40, 60)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  EXPECT_FALSE(popup->state().invisible) << "open";
  menu->hide();
}

TEST_F(frmTarnelTest, MenuItemsRunTheirCommandsAndOnlyTheCommandsSetTheTicks) {
  Choose(M::mnuHelpBuilding);
  ASSERT_EQ(prompts.Messages.size(), 1u);
  EXPECT_EQ(prompts.Messages[0].Text, kHelpBuildingText);

  // A click on the ticked "Edit Mode" leaves it ticked (Qt would flip it by itself).
  Choose(M::mnuModeEdit);
  EXPECT_TRUE(window->Action(M::mnuModeEdit)->isChecked());
  EXPECT_FALSE(window->Action(M::mnuModeAnalyse)->isChecked());

  Choose(M::mnuModeAnalyse);
  EXPECT_TRUE(window->Action(M::mnuModeAnalyse)->isChecked());
  EXPECT_FALSE(window->Action(M::mnuModeEdit)->isChecked());
  EXPECT_FALSE(window->Action(M::mnuEdit)->isEnabled());
  EXPECT_TRUE(window->Action(M::mnuAnalyse)->isEnabled());
  EXPECT_TRUE(window->Action(M::mnuAnalyse)->isEnabled());  // the bar's Analysis menu

  Choose(M::mnuAnalyseGantt);
  EXPECT_TRUE(window->Action(M::mnuAnalyseGantt)->isChecked());
  EXPECT_FALSE(window->Action(M::mnuAnalyseCriticalTree)->isChecked());
  Choose(M::mnuAnalyseGantt);  // a second click on the ticked view keeps it
  EXPECT_TRUE(window->Action(M::mnuAnalyseGantt)->isChecked());

  // The action menu's items are not wired to the commands: the press handler runs them.
  window->Action(M::mnuEditAnalyseMode)->trigger();
  Choose(M::mnuModeEdit);
  EXPECT_TRUE(window->Action(M::mnuModeEdit)->isChecked());
  window->Action(M::mnuEditAnalyseMode)->trigger();
  EXPECT_TRUE(window->Action(M::mnuModeEdit)->isChecked());
}

TEST_F(frmTarnelTest, OuterSizeInTwipsIncludesFrameAndMenuBarAndIsSetBack) {
  const double dx = window->logicalDpiX();
  const double dy = window->logicalDpiY();
  EXPECT_FLOAT_EQ(window->Width(), float(window->frameGeometry().width() * 1440 / dx));
  EXPECT_FLOAT_EQ(window->Height(), float(window->frameGeometry().height() * 1440 / dy));
  EXPECT_GT(window->Height(), 6510.0f);  // the menu bar is part of it

  window->SetHeight(7200);
  window->SetWidth(9000);
  EXPECT_NEAR(window->Height(), 7200, 1440 / dy);
  EXPECT_NEAR(window->Width(), 9000, 1440 / dx);
  EXPECT_EQ(window->frameGeometry().width(), Px(9000, dx));

  // A maximised window is restored first; a size beyond the screen is held inside it.
  window->showMaximized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMaximized(); }));
  window->SetWidth(3e38f);  // a stored size may be anything
  window->SetHeight(1e7f);
  EXPECT_FALSE(window->isMaximized());
  const QRect area = window->screen()->availableGeometry();
  EXPECT_LE(window->frameGeometry().width(), area.width());
  EXPECT_LE(window->frameGeometry().height(), area.height());
  EXPECT_TRUE(area.contains(window->frameGeometry()));
}

TEST_F(frmTarnelTest, CriticalPathRestoresTheSizeRecordedAtGanttChart) {
  Choose(M::mnuModeAnalyse);
  Choose(M::mnuAnalyseGantt);
  const QSize atGantt = window->frameGeometry().size();
  window->resize(window->size() + QSize(120, 80));  // the user enlarges the window
  Choose(M::mnuAnalyseCriticalTree);
  EXPECT_EQ(window->frameGeometry().size(), atGantt);
  // The client area follows, and the surface with it.
  EXPECT_EQ(client().surface().Image().size() / client().surface().Image().devicePixelRatio(),
            client().size());
}

TEST_F(frmTarnelTest, ClosingAsksTheSaveQuestionOnceAndAlwaysCloses) {
  for (const M how : {M::mnuExit, M::mnuFile /* the close button */}) {
    SCOPED_TRACE(Name(how).toStdString());
    if (!window) SetUp();
    AddNodeByMouse(2000, 2000, "A", "1");
    ASSERT_TRUE(doc().Modified());
    prompts.Forget();
    prompts.Answers.push_back(Answer::No);
    if (how == M::mnuExit) {
      Choose(M::mnuExit);
    } else {
      EXPECT_TRUE(window->close());
    }
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(app().closedDown());
    ASSERT_EQ(prompts.Messages.size(), 1u);
    EXPECT_EQ(prompts.Messages[0].Text, "Save changes");
    EXPECT_EQ(prompts.Messages[0].buttons, Buttons::YesNoCancel);
    EXPECT_EQ(web().NodeTable.Count(), 0);
    window->Close();  // harmless once closed
    EXPECT_EQ(prompts.Messages.size(), 1u);
    window.reset();
    prompts.Forget();
  }
}

TEST_F(frmTarnelTest, ACancelledSaveChangesQuestionKeepsTheWindowOpen) {
  AddNodeByMouse(2000, 2000, "A", "1");
  for (const M how : {M::mnuExit, M::mnuFile /* the close button */}) {
    SCOPED_TRACE(Name(how).toStdString());
    prompts.Answers.push_back(Answer::Cancel);
    if (how == M::mnuExit) {
      Choose(M::mnuExit);
    } else {
      EXPECT_FALSE(window->close());
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(app().closedDown());
    EXPECT_TRUE(web().NodeTable.Item("A"));
  }
  // Answered No at last, it closes.
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
}

TEST_F(frmTarnelTest, PressesReachThePressHandlerInTwipsWithTheirButtons) {
  doc().editor().InsertNode(2000, 1500, "A", 1);
  doc().editor().InsertNode(4000, 1500, "B", 1);

  // Anywhere in A's grid cell selects it with the left button.
  Press(Qt::LeftButton, 2000 + 200, 1500 - 200);
  EXPECT_EQ(app().selection().FromNode, web().NodeTable.Item("A"));

  // The right button marks the second node, then opens the (scripted) action menu.
  Press(Qt::RightButton, 4000, 1500);
  EXPECT_EQ(prompts.ActionMenuShown, 1);
  EXPECT_EQ(app().selection().ToNode, web().NodeTable.Item("B"));

  // The middle button selects as the left one does; a press on empty ground clears.
  Press(Qt::MiddleButton, 4000, 1500);
  EXPECT_EQ(app().selection().FromNode, web().NodeTable.Item("B"));
  Press(Qt::LeftButton, 3000, 3000);
  EXPECT_EQ(app().selection().FromNode, nullptr);
  EXPECT_EQ(app().selection().ToNode, nullptr);

  // "Add Node" from a right press puts the new node on the snapped point of that press.
  AddNodeByMouse(3000 + 180, 3500 - 240, "C", "2.5");
  ASSERT_EQ(prompts.NodeRequests.size(), 1u);
  EXPECT_EQ(prompts.NodeRequests[0].Key, "1");
  const NodePtr c = web().NodeTable.Item("C");
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->X, 3000);
  EXPECT_FLOAT_EQ(c->Y, 3500);
  EXPECT_FLOAT_EQ(c->Length, 2.5f);
}

TEST_F(frmTarnelTest, DragMovesTheGreenNodeOncePerGridStepWithTheLeftButtonAlone) {
  doc().editor().InsertNode(2000, 1500, "A", 1);
  const NodePtr a = web().NodeTable.Item("A");
  QTest::mousePress(&client(), Qt::LeftButton, {}, At(2000, 1500));
  ASSERT_EQ(app().selection().FromNode, a);
  ASSERT_FALSE(doc().Modified());

  const QImage before = client().surface().Image();
  Move(Qt::LeftButton, 2000 + 200, 1500);  // same grid cell: nothing moves or draws
  EXPECT_FLOAT_EQ(a->X, 2000);
  EXPECT_EQ(client().surface().Image(), before);

  Move(Qt::LeftButton, 2500 + 100, 1500);
  EXPECT_FLOAT_EQ(a->X, 2500);
  EXPECT_NE(client().surface().Image(), before);
  Move(Qt::LeftButton, 3000, 2000);
  EXPECT_FLOAT_EQ(a->X, 3000);
  EXPECT_FLOAT_EQ(a->Y, 2000);

  Move(Qt::LeftButton | Qt::RightButton, 4000, 2000);  // two buttons: no drag
  Move(Qt::MiddleButton, 4000, 2000);
  EXPECT_FLOAT_EQ(a->X, 3000);
  EXPECT_FALSE(doc().Modified()) << "the drag is under way";
  QTest::mouseRelease(&client(), Qt::LeftButton, {}, At(3000, 2000));
  EXPECT_TRUE(doc().Modified()) << "the drag that moved the node is a change";
}

}  // namespace
}  // namespace tarnel::test
