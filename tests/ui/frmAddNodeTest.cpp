/*
 * Checks the dialog that asks for a new node's key and length: its layout, its tab order and the
 * ways it can end. Tests that need it open go through RunDialog, which blocks in exec() while a
 * timer callback plays the user's part. The outcome shows both in the result of exec() and in the
 * Cancelled field, and the tests of Enter, Esc and closing compare the two.
 */
#include <functional>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "ui/frmAddNode.h"

namespace tarnel {
namespace {

// There are 1440 twips to the inch. Each value is rounded by itself, so at 120 dpi 1125 twips are
// 93.75 and give 94 pixels, while at 96 dpi they give 75.
int Px(int twips, int dpi) {
  return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

// Runs `whileOpen` once the dialog shows, then waits for it to close.
int RunDialog(frmAddNode& dlg, const std::function<void()>& whileOpen) {
  // The timer is set before exec() but fires inside its event loop. Code placed after exec() would
  // run only once the dialog had closed. Capturing by reference works because this function does
  // not return before then.
  QTimer::singleShot(0, &dlg, [&] {
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
    whileOpen();
    // If the callback left the dialog open, exec() would never return and the test run would hang,
    // so this records a failure and closes it.
    if (dlg.isVisible()) {
      ADD_FAILURE() << "the dialog is still open";
      dlg.done(QDialog::Rejected);
    }
  });
  return dlg.exec();
}

TEST(frmAddNode, ControlsCaptionsPlacesAndFrame) {
  frmAddNode dlg;
  const int dx = dlg.logicalDpiX();
  const int dy = dlg.logicalDpiY();
  EXPECT_EQ(dlg.objectName(), "frmAddNode");
  EXPECT_EQ(dlg.windowTitle(), "Add New Node");
  EXPECT_EQ(dlg.Label1->text(), "Node Key");
  EXPECT_EQ(dlg.Label2->text(), "Length");
  EXPECT_EQ(dlg.Key->text(), "");
  EXPECT_EQ(dlg.Length->text(), "1");
  EXPECT_EQ(dlg.cmdOK->text(), "OK");
  EXPECT_EQ(dlg.cmdCancel->text(), "Cancel");
  EXPECT_FALSE(dlg.Cancelled);
  for (const char* name : {"Label1", "Label2", "Key", "Length", "cmdOK", "cmdCancel"}) {
    EXPECT_NE(dlg.findChild<QWidget*>(name), nullptr) << name;
  }
  // A screen reader names the boxes.
  for (const auto& [box, name] : {std::pair(dlg.Key, "Key"), std::pair(dlg.Length, "Length")}) {
    // The box is expected to carry the name "Key", not the caption "Node Key" of its label.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(a, nullptr) << name;
    EXPECT_EQ(a->text(QAccessible::Name), name);
    EXPECT_EQ(a->role(), QAccessible::EditableText) << name;
  }

  EXPECT_EQ(dlg.Key->geometry(), QRect(Px(1125, dx), Px(270, dy), Px(1755, dx), Px(315, dy)));
  EXPECT_EQ(dlg.Length->geometry(), QRect(Px(1125, dx), Px(765, dy), Px(1755, dx), Px(315, dy)));
  EXPECT_EQ(dlg.cmdOK->geometry(), QRect(Px(2580, dx), Px(1440, dy), Px(975, dx), Px(375, dy)));
  EXPECT_EQ(dlg.cmdCancel->geometry(), QRect(Px(420, dx), Px(1440, dy), Px(975, dx), Px(375, dy)));
  // Only the positions of the labels are fixed in twips, since their size follows the caption and
  // font.
  EXPECT_EQ(dlg.Label1->pos(), QPoint(Px(180, dx), Px(300, dy)));
  EXPECT_EQ(dlg.Label2->pos(), QPoint(Px(480, dx), Px(780, dy)));
  EXPECT_EQ(dlg.Label1->size(), dlg.Label1->sizeHint());  // sized to its caption
  // The mask drops the vertical flags, which would otherwise make the comparison fail.
  EXPECT_EQ(dlg.Key->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_EQ(dlg.Length->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

  EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());  // fixed size
  EXPECT_EQ(dlg.size(), QSize(Px(4140, dx), Px(1950, dy)));
  EXPECT_EQ(dlg.font().family(), "Verdana");
  EXPECT_DOUBLE_EQ(dlg.font().pointSizeF(), 8.25);
  const Qt::WindowFlags flags = dlg.windowFlags();
  EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
  // This hint combines two flags, so the check fails if either button is offered.
  EXPECT_FALSE(flags & Qt::WindowMinMaxButtonsHint);
  EXPECT_TRUE(dlg.cmdOK->isDefault());
}

TEST(frmAddNode, EnterRightAfterOpeningAcceptsWithFocusOnOK) {
  frmAddNode dlg;
  dlg.Key->setText("7");
  const int result = RunDialog(dlg, [&] {
    EXPECT_EQ(QApplication::focusWidget(), dlg.cmdOK);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_FALSE(dlg.Cancelled);
  EXPECT_EQ(dlg.Key->text(), "7");  // the texts stay readable after the dialog hides
  EXPECT_EQ(dlg.Length->text(), "1");
}

TEST(frmAddNode, EnterInATextBoxPressesOK) {
  frmAddNode dlg;
  const int result = RunDialog(dlg, [&] {
    dlg.Length->setFocus();
    // setFocus() without a reason selects nothing, so the typed 5 joins the preset 1 and gives 15.
    QTest::keyClicks(dlg.Length, "5");
    QTest::keyClick(dlg.Length, Qt::Key_Return);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_FALSE(dlg.Cancelled);
  EXPECT_EQ(dlg.Length->text(), "15");
}

// Tabbed to, Cancel takes Enter: the entry is dropped as the user meant. Tabbing on into a
// text box gives Enter back to OK.
TEST(frmAddNode, EnterOnCancelCancelsAndOnlyThere) {
  // From OK, one Tab reaches Cancel and two reach Key.
  for (const int tabs : {1, 2}) {
    SCOPED_TRACE(tabs);
    frmAddNode dlg;
    const int result = RunDialog(dlg, [&] {
      for (int i = 0; i < tabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(result, tabs == 1 ? QDialog::Rejected : QDialog::Accepted);
    EXPECT_EQ(dlg.Cancelled, tabs == 1);
  }
}

TEST(frmAddNode, EscAndCancelAndClosingSetCancelled) {
  const std::vector<std::pair<const char*, std::function<void(frmAddNode&)>>> ways = {
      {"Esc", [](frmAddNode&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
      {"Cancel", [](frmAddNode& d) { QTest::mouseClick(d.cmdCancel, Qt::LeftButton); }},
      {"close", [](frmAddNode& d) { d.close(); }},
  };
  for (const auto& [name, way] : ways) {
    // A new dialog for each way, so that Cancelled cannot still be set from the way before.
    frmAddNode dlg;
    const int result = RunDialog(dlg, [&] { way(dlg); });
    EXPECT_EQ(result, QDialog::Rejected) << name;
    EXPECT_TRUE(dlg.Cancelled) << name;
  }
}

TEST(frmAddNode, TabGoesFromOKToCancelToKeyToLength) {
  frmAddNode dlg;
  RunDialog(dlg, [&] {
    std::vector<QWidget*> seen{QApplication::focusWidget()};
    // Four steps give five entries, the last showing that Tab wraps round to OK.
    for (int i = 0; i < 4; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      seen.push_back(QApplication::focusWidget());
    }
    const std::vector<QWidget*> expected{dlg.cmdOK, dlg.cmdCancel, dlg.Key, dlg.Length, dlg.cmdOK};
    EXPECT_EQ(seen, expected);
    dlg.accept();
  });
}

TEST(frmAddNode, OpensCentredOnItsOwner) {
  QWidget owner;
  owner.setGeometry(100, 120, 700, 500);
  owner.show();
  // The owner must be on screen first, because its frame geometry is not settled until the window
  // system has placed it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  frmAddNode dlg(&owner);
  RunDialog(dlg, [&] {
    const QPoint offset = dlg.frameGeometry().center() - owner.frameGeometry().center();
    // Leaves room for rounding: an offset of (1, -1) adds up to 2 and passes, (2, 1) does not.
    EXPECT_LE(offset.manhattanLength(), 2);
    dlg.accept();
  });
}

}  // namespace
}  // namespace tarnel
