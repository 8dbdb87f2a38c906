#pragma once

#include <memory>
#include <string>

#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "support/FakePrompts.h"
#include "ui/frmTarnel.h"

namespace tarnel::test {

// The real main window, shown offscreen, with every box and dialog scripted.
class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    window = std::make_unique<frmTarnel>(Folder(), Folder(), &prompts);
    window->Start();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  std::string Folder() const { return folder.path().toStdString(); }
  std::string PathOf(const char* name) const { return folder.filePath(name).toStdString(); }

  Session& app() { return window->app(); }
  Document& doc() { return window->app().document(); }
  Web& web() { return window->app().document().web(); }
  ClientArea& client() { return window->client(); }

  // The pixel of the client area at a point in twips.
  QPoint At(float X, float Y) { return client().ToPixels(QPointF(X, Y)).toPoint(); }

  void Press(Qt::MouseButton button, float X, float Y) {
    QTest::mousePress(&client(), button, {}, At(X, Y));
    QTest::mouseRelease(&client(), button, {}, At(X, Y));
  }
  void Move(Qt::MouseButtons held, float X, float Y) {
    const QPointF p = At(X, Y);
    QMouseEvent e(QEvent::MouseMove, p, client().mapToGlobal(p), Qt::NoButton, held, {});
    QApplication::sendEvent(&client(), &e);
  }
  // The command of a menu item, as a click on it runs it.
  void Choose(MenuItem item) { window->Action(item)->trigger(); }

  // The action menu's choice for the next right press, then the press.
  void RightPressChoosing(MenuItem item, float X, float Y) {
    prompts.MenuChoices.push_back(item);
    Press(Qt::RightButton, X, Y);
  }
  void AddNodeByMouse(float X, float Y, const std::string& key, const std::string& length) {
    prompts.NodeEntries.push_back(NodeEntry{key, length, false});
    RightPressChoosing(MenuItem::mnuEditAddNode, X, Y);
  }

  QColor PixelAt(float X, float Y) {
    const QImage& image = client().surface().Image();
    const QPointF p = client().ToPixels(QPointF(X, Y)) * image.devicePixelRatio();
    return image.pixelColor(p.toPoint());
  }

  QTemporaryDir folder;
  FakePrompts prompts;
  std::unique_ptr<frmTarnel> window;
};

}  // namespace tarnel::test
