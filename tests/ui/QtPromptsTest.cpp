#include <algorithm>
#include <functional>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "ui/QtPrompts.h"
#include "ui/frmAddNode.h"

namespace tarnel {
namespace {

// Runs `act` on the modal widget of type W once it is open.
template <typename W>
void WhenOpen(const std::function<void(W*)>& act) {
  // Nothing runs until an event loop does, which is why WhenOpen has to come before the blocking
  // call. The step is copied into the timer, but whatever it captures by reference must live until
  // the dialog closes.
  QTimer::singleShot(0, [act] {
    W* w = nullptr;
    // Tries for about a second, 200 times 5 ms; a modal widget of another type fails the cast and
    // counts as not open yet.
    for (int i = 0; i < 200 && w == nullptr; ++i) {
      w = qobject_cast<W*>(QApplication::activeModalWidget());
      if (w == nullptr) QTest::qWait(5);
    }
    if (w == nullptr) {
      ADD_FAILURE() << "no dialog opened";
      return;
    }
    // Key presses and the focus widget depend on the window being active, so the step waits for
    // that.
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    act(w);
    // A dialog that the step left open would hang the test: it fails and is shut instead.
    QTimer::singleShot(2000, w, [w] {
      // The dialog is the timer's context, so this does not run once the dialog has been
      // destroyed.
      if (w->isVisible()) {
        ADD_FAILURE() << "the dialog is still open";
        // Ends the dialog's event loop so that the blocked prompt call returns. The cast needs W
        // to be a kind of QDialog.
        static_cast<QDialog*>(w)->done(QDialog::Rejected);
      }
    });
  });
}

class QtPromptsTest : public ::testing::Test {
 protected:
  // The order matters: members go in reverse, so the menu is destroyed before its parent. Were the
  // owner to go first, it would delete a child that is a member and not on the heap.
  QWidget owner;
  QMenu actionMenu{"Edit", &owner};
  QtPrompts prompts{&owner, &actionMenu};
};

TEST_F(QtPromptsTest, MessageBoxesShowTextTitleIconAndButtons) {
  struct Case {
    std::string text;
    std::string title;
    Icon icon;
    Buttons buttons;
    QString shownText;
    QString shownTitle;
    QMessageBox::Icon shownIcon;
    QList<QMessageBox::StandardButton> shownButtons;
  };
  const std::vector<Case> cases = {
      {"Please enter a Key and a numeric Length",
       "",
       Icon::None,
       Buttons::OK,
       "Please enter a Key and a numeric Length",
       "Tarnel",
       QMessageBox::NoIcon,
       {QMessageBox::Ok}},
      {"Save changes",
       "",
       Icon::Question,
       Buttons::YesNo,
       "Save changes",
       "Tarnel",
       QMessageBox::Question,
       {QMessageBox::Yes, QMessageBox::No}},
      {"Save changes",
       "",
       Icon::Question,
       Buttons::YesNoCancel,
       "Save changes",
       "Tarnel",
       QMessageBox::Question,
       {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}},
      {"Node <b>A</b> exists",
       "Own title",
       Icon::Critical,
       Buttons::OK,
       "Node <b>A</b> exists",
       "Own title",
       QMessageBox::Critical,
       {QMessageBox::Ok}},
      // CR LF line ends show as line breaks; tabs and blanks stay.
      {"\t\tHEAD\r\n\r\nline  two \r\n",
       "",
       Icon::Question,
       Buttons::OK,
       "\t\tHEAD\n\nline  two \n",
       "Tarnel",
       QMessageBox::Question,
       {QMessageBox::Ok}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WhenOpen<QMessageBox>([&](QMessageBox* box) {
      EXPECT_EQ(box->text(), c.shownText);
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      EXPECT_EQ(box->windowTitle(), c.shownTitle);
      EXPECT_EQ(box->icon(), c.shownIcon);
      QList<QMessageBox::StandardButton> buttons;
      for (QAbstractButton* b : box->buttons()) buttons << box->standardButton(b);
      std::sort(buttons.begin(), buttons.end());
      QList<QMessageBox::StandardButton> expected = c.shownButtons;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(buttons, expected);
      box->button(c.shownButtons.front())->click();
    });
    const Answer a = prompts.Message(c.text, c.title, c.icon, c.buttons);
    EXPECT_EQ(a, c.buttons == Buttons::OK ? Answer::OK : Answer::Yes);
  }
}

TEST_F(QtPromptsTest, YesNoAnswersNoWhenTheBoxIsClosedOrEscaped) {
  const std::vector<std::function<void(QMessageBox*)>> ways = {
      [](QMessageBox* b) { b->button(QMessageBox::No)->click(); },
      [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); },
      [](QMessageBox* b) { b->close(); },
  };
  for (const auto& way : ways) {
    WhenOpen<QMessageBox>(way);
    // Qt takes a lone No button as the box's escape button, so Escape and closing the window count
    // as No, like the click.
    EXPECT_EQ(prompts.Message("Save changes", "", Icon::Question, Buttons::YesNo), Answer::No);
  }
}

// The Save changes question: Yes is the default (Return), Escape or closing the box cancels.
TEST_F(QtPromptsTest, YesNoCancelAnswersYesOnReturnAndCancelWhenClosedOrEscaped) {
  struct Way {
    std::function<void(QMessageBox*)> Do;
    Answer Expected;
  };
  const std::vector<Way> ways = {
      {[](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, Answer::Yes},
      {[](QMessageBox* b) { b->button(QMessageBox::No)->click(); }, Answer::No},
      {[](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, Answer::Cancel},
      {[](QMessageBox* b) { b->close(); }, Answer::Cancel},
  };
  for (const Way& way : ways) {
    WhenOpen<QMessageBox>(way.Do);
    EXPECT_EQ(prompts.Message("Save changes", "", Icon::Question, Buttons::YesNoCancel),
              way.Expected);
  }
}

TEST_F(QtPromptsTest, FileDialogsHaveTheirSettingsAndTellCancelApart) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  WhenOpen<QFileDialog>([&](QFileDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Save File");
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(d->nameFilters(), QStringList("*.xml"));
    EXPECT_EQ(d->defaultSuffix(), "xml");
    EXPECT_EQ(d->directory().absolutePath(), QDir(dir.path()).absolutePath());
    auto* name = d->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText("plan");
    QTest::keyClick(name, Qt::Key_Return);
  });
  const auto saved =
      prompts.ChooseFile(FileDialogMode::Save, dir.path().toStdString(), "Save File");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, dir.filePath("plan.xml").toStdString());  // the default suffix

  WhenOpen<QFileDialog>([&](QFileDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Open File");
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
    d->reject();
  });
  EXPECT_EQ(prompts.ChooseFile(FileDialogMode::Open, dir.path().toStdString(), "Open File"),
            std::nullopt);

  // The dialogs remember nothing: the configuration folder stays empty.
  const QDir config(qEnvironmentVariable("TARNEL_TEST_CONFIG"));
  ASSERT_TRUE(config.exists());
  EXPECT_EQ(config.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
}

TEST_F(QtPromptsTest, ExportDialogStartsWithTheFilterAndAddsItsExtensionOnlyToABareName) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto type = [](const char* typed, const char* filter, const char* suffix) {
    WhenOpen<QFileDialog>([=](QFileDialog* d) {
      EXPECT_EQ(d->windowTitle(), "Export Picture");
      EXPECT_EQ(d->selectedNameFilter(), filter);
      EXPECT_EQ(d->defaultSuffix(), suffix);
      auto* name = d->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      name->setText(typed);
      QTest::keyClick(name, Qt::Key_Return);
    });
  };
  type("plan", "SVG drawing (*.svg)", "svg");
  const auto svg =
      prompts.ChooseExportFile(dir.path().toStdString(), "", "Export Picture", PictureFormat::Svg);
  ASSERT_TRUE(svg.has_value());
  EXPECT_EQ(svg->Path, dir.filePath("plan.svg").toStdString());
  EXPECT_EQ(svg->Filter, PictureFormat::Svg);

  // A name with a dot of its own comes back as typed: the caller adds the extension, and asks
  // before it replaces a file of that name.
  type("plan.v2", "PNG image (*.png)", "png");
  const auto png =
      prompts.ChooseExportFile(dir.path().toStdString(), "", "Export Picture", PictureFormat::Png);
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->Path, dir.filePath("plan.v2").toStdString());
  EXPECT_EQ(png->Filter, PictureFormat::Png);
}

TEST_F(QtPromptsTest, LongWorkIsBusyAtOnceAndShowsAProgressDialogWithCancelAfterASecond) {
  std::unique_ptr<LongWork> work = prompts.StartLongWork("Exporting plan.png");
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "nothing before the first report";
  ASSERT_TRUE(work->Report(0));
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  const auto dialog = [&] { return owner.findChild<QProgressDialog*>("ProgressDialog"); };
  EXPECT_TRUE(dialog() == nullptr || !dialog()->isVisible()) << "no dialog for short work";

  QElapsedTimer clock;
  clock.start();
  bool shownAfterASecond = false;
  QTimer::singleShot(1500, [&] {
    QProgressDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    shownAfterASecond = d->isVisible() && clock.elapsed() >= 1000;
    EXPECT_EQ(d->labelText(), "Exporting plan.png");
    EXPECT_EQ(d->windowTitle(), "Tarnel");
    auto* cancel = d->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    cancel->click();
  });
  // The work goes on until Cancel is pressed; the dialog keeps the events flowing meanwhile.
  bool goOn = true;
  while (goOn && clock.elapsed() < 10000) {
    QElapsedTimer spin;
    spin.start();
    while (spin.elapsed() < 5) {
    }
    goOn = work->Report(std::min(1.0, clock.elapsed() / 3000.0));
  }
  EXPECT_FALSE(goOn) << "Cancel stops the work";
  EXPECT_TRUE(shownAfterASecond);
  work.reset();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(dialog(), nullptr);
}

// A window that counts its paints.
class PaintCounter : public QWidget {
 public:
  int Paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++Paints; }
};

TEST_F(QtPromptsTest, LongWorkKeepsItsDialogLiveOnOneValueAndPaintsTheWindowWhereDialogsWere) {
  PaintCounter window;
  window.resize(300, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QtPrompts prompts(&window, nullptr);
  const auto dialog = [&] { return window.findChild<QProgressDialog*>("ProgressDialog"); };
  // Reports of one value, 5 ms of work apart, until done() or a stop, for ten seconds at most;
  // false on a stop.
  const auto dwell = [&](LongWork& work, const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && !done()) {
      QElapsedTimer spin;
      spin.start();
      while (spin.elapsed() < 5) {
      }
      if (!work.Report(0.5)) return false;
    }
    return true;
  };

  std::unique_ptr<LongWork> work = prompts.StartLongWork("Reading big.xml");
  int paints = window.Paints;
  ASSERT_TRUE(work->Report(0));
  EXPECT_GT(window.Paints, paints) << "painted at once, where a dialog may just have closed";
  // The work dwells on one value: the dialog shows all the same, and a Cancel pressed from the
  // event loop stops the work; the window is painted where the dialog was.
  bool shown = false;
  QTimer::singleShot(1500, [&] {
    ASSERT_NE(dialog(), nullptr);
    shown = dialog()->isVisible();
    paints = window.Paints;
    if (auto* cancel = dialog()->findChild<QPushButton*>()) cancel->click();
  });
  EXPECT_FALSE(dwell(*work, [] { return false; })) << "Cancel stops the work";
  EXPECT_TRUE(shown);
  EXPECT_GT(window.Paints, paints);
  work.reset();

  // A work that ends with its dialog on show paints the window where it was.
  work = prompts.StartLongWork("Reading big.xml");
  ASSERT_TRUE(work->Report(0));
  ASSERT_TRUE(dwell(*work, [&] { return dialog() != nullptr && dialog()->isVisible(); }));
  ASSERT_TRUE(dialog()->isVisible());
  paints = window.Paints;
  work.reset();
  EXPECT_GT(window.Paints, paints);
}

// The print dialog of a print's long work: the work steps aside while it shows, and starts
// anew at its next report.
TEST_F(QtPromptsTest, LongWorkStepsAsideForADialogOfItsOwn) {
  prompts.SetLongWorkAside();  // no work under way: nothing happens
  std::unique_ptr<LongWork> work = prompts.StartLongWork("Printing plan");
  ASSERT_TRUE(work->Report(0));
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  prompts.SetLongWorkAside();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(owner.findChild<QProgressDialog*>("ProgressDialog"), nullptr);
  ASSERT_TRUE(work->Report(0.5));
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr) << "busy again";
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  work.reset();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  prompts.SetLongWorkAside();  // the work has ended: nothing happens
}

TEST_F(QtPromptsTest, NodeDialogShowsTheTextsAndReturnsWhatWasTyped) {
  WhenOpen<frmAddNode>([](frmAddNode* d) {
    EXPECT_EQ(d->windowTitle(), "Edit Node");
    EXPECT_EQ(d->Key->text(), "A");
    EXPECT_EQ(d->Length->text(), "2.5");
    d->Length->setText("4");
    // Return goes to whichever widget has the focus, so it has to confirm the dialog from there
    // without a click on the button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  NodeEntry e = prompts.NodeDialog("Edit Node", "A", "2.5");
  EXPECT_EQ(e.Key, "A");
  // The length comes back as the typed text, not as a number.
  EXPECT_EQ(e.Length, "4");
  EXPECT_FALSE(e.Cancelled);

  WhenOpen<frmAddNode>([](frmAddNode* d) { QTest::keyClick(d, Qt::Key_Escape); });
  e = prompts.NodeDialog("Add New Node", "3", "1");
  EXPECT_TRUE(e.Cancelled);
}

// Whatever reaches the key box comes across, so that the commands can refuse what a web file
// cannot hold: a NUL, a lone surrogate, more characters than a key may have.
TEST_F(QtPromptsTest, NodeDialogPassesOnEveryCharacterOfTheKey) {
  struct Case {
    QString typed;
    std::string key;
  } const cases[] = {
      {QString("A") + QChar(0) + "B", std::string("A\0B", 3)},
      {QString("A") + QChar(0xD800), "A\xED\xA0\x80"},
      {QString::fromUtf8("\xF0\x9F\x93\x85"), "\xF0\x9F\x93\x85"},
      {QString(40000, QChar('k')), std::string(32768, 'k')},
  };
  // The expected keys are UTF-8 bytes. The NUL case needs an explicit length, since a literal
  // would end at the NUL. A lone U+D800 becomes the three bytes ED A0 80, while a proper surrogate
  // pair becomes one sequence of four. Of 40000 characters 32768 come back, one more than a Qt
  // line edit takes by default, so the box needs a raised limit.
  for (const Case& c : cases) {
    WhenOpen<frmAddNode>([&](frmAddNode* d) {
      // Removes the "1" the dialog opened with, because insert adds to the text already there.
      d->Key->clear();
      d->Key->insert(c.typed);  // as a paste
      d->cmdOK->click();
    });
    EXPECT_EQ(prompts.NodeDialog("Add New Node", "1", "1").Key, c.key);
  }
}

TEST_F(QtPromptsTest, ActionMenuReturnsTheChosenItemOrNone) {
  QAction* add = actionMenu.addAction("Add Node");
  add->setObjectName("mnuEditAddNode");
  actionMenu.addSeparator()->setObjectName("mnuSep3");
  QAction* clear = actionMenu.addAction("Clear Selection");
  clear->setObjectName("mnuEditClearSelection");

  const auto pick = [&](QAction* action) {
    QTimer::singleShot(20, [action] {
      auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(popup, nullptr);
      if (action == nullptr) {
        QTest::keyClick(popup, Qt::Key_Escape);
      } else {
        popup->setActiveAction(action);
        QTest::keyClick(popup, Qt::Key_Return);
      }
    });
  };
  pick(clear);
  EXPECT_EQ(prompts.ActionMenu(), MenuItem::mnuEditClearSelection);
  pick(nullptr);
  EXPECT_EQ(prompts.ActionMenu(), std::nullopt);
  // That the menu stays shut in Analyse Mode is the session's to decide (MouseTest).
}

}  // namespace
}  // namespace tarnel
