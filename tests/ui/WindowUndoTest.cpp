// Undo and redo in the real window, with its own pop-up menu, node dialog and keys.
#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "ui/frmAddNode.h"
#include "ui/frmTarnel.h"

namespace tarnel::test {
namespace {

using M = MenuItem;

// Runs act once a widget that found() finds is open; fails the test if none comes.
void WhenOpen(std::function<QWidget*()> found, std::function<void(QWidget*)> act) {
  QTimer::singleShot(0, [found, act] {
    QWidget* w = nullptr;
    for (int i = 0; i < 400 && w == nullptr; ++i) {
      w = found();
      if (w == nullptr) QTest::qWait(5);
    }
    if (w == nullptr) {
      ADD_FAILURE() << "nothing opened";
      return;
    }
    act(w);
  });
}

class WindowUndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    window = std::make_unique<frmTarnel>(folder.path().toStdString(), folder.path().toStdString());
    window->Start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));  // window shortcuts need it
  }

  QPoint At(float X, float Y) { return window->client().ToPixels(QPointF(X, Y)).toPoint(); }

  // A right press at (X, Y) whose pop-up is answered with the item, checked to read caption;
  // then() runs once it is chosen.
  void RightPressChoosing(float X, float Y, M item, const QString& caption,
                          std::function<void()> then = {}) {
    WhenOpen([] { return QApplication::activePopupWidget(); },
             [this, item, caption, then](QWidget* w) {
               auto* popup = qobject_cast<QMenu*>(w);
               ASSERT_NE(popup, nullptr);
               QAction* action = window->Action(item);
               EXPECT_EQ(action->text(), caption);
               EXPECT_TRUE(action->isEnabled());
               if (then) then();
               popup->setActiveAction(action);
               QTest::keyClick(popup, Qt::Key_Return);
             });
    QTest::mousePress(&window->client(), Qt::RightButton, {}, At(X, Y));
    QTest::mouseRelease(&window->client(), Qt::RightButton, {}, At(X, Y));
  }

  std::size_t Nodes() { return window->app().document().web().NodeTable.Count(); }

  QTemporaryDir folder;
  std::unique_ptr<frmTarnel> window;
};

TEST_F(WindowUndoTest, TheActionMenusUndoAndTheKeysTakeBackAnAddedNode) {
  // Add Node from the pop-up; Enter accepts the node dialog as it opens.
  RightPressChoosing(2000, 2000, M::mnuEditAddNode, "Add Node", [] {
    WhenOpen([] { return qobject_cast<frmAddNode*>(QApplication::activeModalWidget()); },
             [](QWidget* d) { QTest::keyClick(d, Qt::Key_Return); });
  });
  ASSERT_TRUE(window->app().document().web().NodeTable.Item("1"));
  ASSERT_EQ(Nodes(), 3u);  // with "St" and "Fn"

  RightPressChoosing(4000, 2000, M::mnuEditUndo, "Undo Add Node");
  EXPECT_FALSE(window->app().document().web().NodeTable.Item("1"));
  EXPECT_EQ(window->Action(M::mnuEditRedo)->text(), "Redo Add Node");
  EXPECT_TRUE(window->Action(M::mnuEditUndo)->shortcuts().isEmpty());

  // The platform's redo and undo keys, to the window once it is active again.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QTest::keyClick(window->windowHandle(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(window->app().document().web().NodeTable.Item("1"));
  QTest::keyClick(window->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(window->app().document().web().NodeTable.Item("1"));
  QTest::keyClick(window->windowHandle(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_TRUE(window->app().document().web().NodeTable.Item("1"));
  EXPECT_EQ(window->Action(M::mnuEditUndo)->text(), "Undo Add Node");
  EXPECT_FALSE(window->Action(M::mnuEditRedo)->isEnabled());
  EXPECT_EQ(window->Action(M::mnuEditRedo)->text(), "Redo");
}

}  // namespace
}  // namespace tarnel::test
