#include "ui/QtPrompts.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include <QComboBox>
#include <QCompleter>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QVBoxLayout>

#include "ui/QtText.h"
#include "ui/frmAddNode.h"

namespace tarnel {

QtPrompts::QtPrompts(QWidget* owner, QMenu* actionMenu, std::function<void()> beforeModal)
    : owner_(owner), actionMenu_(actionMenu), beforeModal_(std::move(beforeModal)) {}

void QtPrompts::BeforeModal() const {
  // The callback is optional, and calling an empty std::function would throw
  // std::bad_function_call.
  if (beforeModal_) beforeModal_();
}

void KeepNoSettings() {
  // A folder below a file that is not a folder: no folder and no file can be made there.
  const QString nowhere = QStringLiteral("/dev/null/tarnel-keeps-no-settings");
  // setPath covers one format and scope at a time and leaves existing QSettings objects as they
  // are, hence two calls, made early.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}

QString MessageBoxText(const std::string& text) {
  QString s = QString::fromStdString(text);
  // The pairs go first: with lone CRs replaced before them, "a\r\nb" would become "a\n\nb" and
  // show a blank line.
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

Answer QtPrompts::Message(const std::string& text, const std::string& title, Icon icon,
                          Buttons buttons) {
  BeforeModal();
  QMessageBox box(owner_);
  box.setObjectName("MessageBox");
  box.setTextFormat(Qt::PlainText);  // a key such as "<b>" shows as typed
  box.setText(MessageBoxText(text));
  box.setWindowTitle(QString::fromStdString(title.empty() ? std::string(kAppTitle) : title));
  switch (icon) {
    case Icon::None:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case Icon::Critical:
      box.setIcon(QMessageBox::Critical);
      break;
    case Icon::Question:
      box.setIcon(QMessageBox::Question);
      break;
  }
  if (buttons == Buttons::OK) {
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return Answer::OK;
  }
  QPushButton* yes = box.addButton(QMessageBox::Yes);
  QPushButton* no = box.addButton(QMessageBox::No);
  QPushButton* cancel =
      buttons == Buttons::YesNoCancel ? box.addButton(QMessageBox::Cancel) : nullptr;
  box.setDefaultButton(yes);
  // Esc or closing the box answers Cancel where the box has it, else No.
  box.setEscapeButton(cancel != nullptr ? cancel : no);
  box.exec();
  if (box.clickedButton() == yes) return Answer::Yes;
  return box.clickedButton() == no ? Answer::No : Answer::Cancel;
}

namespace {

// The file chosen in a dialog that was accepted: its full path, "" when none was given.
std::string ChosenPath(const QFileDialog& dlg) {
  const QStringList chosen = dlg.selectedFiles();
  return chosen.isEmpty() ? std::string() : QFile::encodeName(chosen.front()).toStdString();
}

// A file dialog of the window's, opening in initialFolder with fileName (when given) proposed.
void SetUp(QFileDialog& dlg, const char* objectName, bool save, const std::string& initialFolder,
           const std::string& fileName) {
  dlg.setObjectName(QString::fromLatin1(objectName));
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dlg.setDirectory(QFile::decodeName(initialFolder.c_str()));
  if (!fileName.empty()) dlg.selectFile(QFile::decodeName(fileName.c_str()));
}

// One filter of a Save dialog that writes one of several formats.
template <typename Format>
struct FormatFilter {
  const char* Name;
  const char* Suffix;
  Format Value;
};

// A Save dialog with a filter for each format, the given one chosen first: a name typed without
// an extension takes the chosen filter's, and the dialog asks before it replaces a file of that
// name. The path and the format of the filter chosen last; nullopt when cancelled.
template <typename Format, std::size_t N>
std::optional<std::pair<std::string, Format>> ChooseByFormat(
    QWidget* owner, const char* objectName, const std::string& title,
    const std::string& initialFolder, const std::string& fileName,
    const FormatFilter<Format> (&filters)[N], Format filter) {
  QFileDialog dlg(owner, QString::fromStdString(title));
  QStringList names;
  for (const auto& f : filters) names << QString::fromLatin1(f.Name);
  dlg.setNameFilters(names);
  QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg, &filters](const QString& chosen) {
    for (const auto& f : filters) {
      if (chosen == QLatin1String(f.Name)) dlg.setDefaultSuffix(QString::fromLatin1(f.Suffix));
    }
  });
  for (const auto& f : filters) {
    if (f.Value == filter) {
      dlg.selectNameFilter(QString::fromLatin1(f.Name));
      dlg.setDefaultSuffix(QString::fromLatin1(f.Suffix));
    }
  }
  SetUp(dlg, objectName, true, initialFolder, fileName);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  std::pair<std::string, Format> choice{ChosenPath(dlg), filter};
  for (const auto& f : filters) {
    if (dlg.selectedNameFilter() == QLatin1String(f.Name)) choice.second = f.Value;
  }
  return choice;
}

}  // namespace

std::optional<std::string> QtPrompts::ChooseFile(FileDialogMode mode,
                                                 const std::string& initialFolder,
                                                 const std::string& title) {
  BeforeModal();
  QFileDialog dlg(owner_, QString::fromStdString(title));
  dlg.setNameFilter("*.xml");
  dlg.setDefaultSuffix("xml");
  SetUp(dlg, "Dlg", mode == FileDialogMode::Save, initialFolder, "");
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return ChosenPath(dlg);
}

std::optional<ExportChoice> QtPrompts::ChooseExportFile(const std::string& initialFolder,
                                                        const std::string& fileName,
                                                        const std::string& title,
                                                        PictureFormat filter) {
  static constexpr FormatFilter<PictureFormat> kFilters[] = {
      {"PNG image (*.png)", "png", PictureFormat::Png},
      {"SVG drawing (*.svg)", "svg", PictureFormat::Svg},
      {"PDF document (*.pdf)", "pdf", PictureFormat::Pdf},
  };
  BeforeModal();
  const auto chosen =
      ChooseByFormat(owner_, "DlgExport", title, initialFolder, fileName, kFilters, filter);
  if (!chosen) return std::nullopt;
  ExportChoice choice;
  choice.Path = chosen->first;
  choice.Filter = chosen->second;
  return choice;
}

std::optional<std::string> QtPrompts::ChooseScheduleFile(const std::string& initialFolder,
                                                         const std::string& fileName,
                                                         const std::string& title) {
  BeforeModal();
  QFileDialog dlg(owner_, QString::fromStdString(title));
  dlg.setNameFilter(QStringLiteral("CSV file (*.csv)"));
  dlg.setDefaultSuffix(QStringLiteral("csv"));
  SetUp(dlg, "DlgSchedule", true, initialFolder, fileName);
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return ChosenPath(dlg);
}

std::optional<std::string> QtPrompts::ChooseImportFile(const std::string& initialFolder,
                                                       const std::string& title) {
  BeforeModal();
  QFileDialog dlg(owner_, QString::fromStdString(title));
  dlg.setNameFilters({QStringLiteral("Plans (*.xml *.planner *.csv)"),
                      QStringLiteral("MS Project XML (*.xml)"),
                      QStringLiteral("GNOME Planner (*.planner)"),
                      QStringLiteral("CSV file (*.csv)"), QStringLiteral("All files (*)")});
  SetUp(dlg, "DlgImport", false, initialFolder, "");
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return ChosenPath(dlg);
}

std::optional<ProjectChoice> QtPrompts::ChooseProjectFile(const std::string& initialFolder,
                                                          const std::string& fileName,
                                                          const std::string& title,
                                                          ProjectFormat filter) {
  static constexpr FormatFilter<ProjectFormat> kFilters[] = {
      {"MS Project XML (*.xml)", "xml", ProjectFormat::MsProjectXml},
      {"GNOME Planner (*.planner)", "planner", ProjectFormat::PlannerXml},
  };
  BeforeModal();
  const auto chosen =
      ChooseByFormat(owner_, "DlgProject", title, initialFolder, fileName, kFilters, filter);
  if (!chosen) return std::nullopt;
  ProjectChoice choice;
  choice.Path = chosen->first;
  choice.Filter = chosen->second;
  return choice;
}

NodeEntry QtPrompts::NodeDialog(const std::string& title, const std::string& key,
                                const std::string& length) {
  BeforeModal();
  frmAddNode dlg(owner_);
  dlg.setWindowTitle(QString::fromStdString(title));
  dlg.Key->setText(ToQString(key));
  dlg.Length->setText(ToQString(length));
  dlg.exec();
  // A key shown and left alone comes back as it was, byte for byte.
  const std::string typed = ToUtf8(dlg.Key->text());
  // The typed text is compared with the key after the same trip through QString, so a key that the
  // conversion itself alters still counts as untouched. The length has no such check and returns
  // as converted.
  return NodeEntry{typed == ToUtf8(ToQString(key)) ? key : typed, ToUtf8(dlg.Length->text()),
                   dlg.Cancelled};
}

namespace {

// Long work in the window: the busy pointer from its first report, and after a second a
// window-modal progress dialog with Cancel. While the dialog shows, every report (or one every
// kEveryMs) lets the window system's events through, so that the dialog and the window stay
// painted and Cancel works however slowly the work moves; before that, the window is painted at
// the first report and again when the work ends, so that a dialog that has just closed (the
// file dialog, this progress dialog) is not left drawn over it meanwhile.
class QtLongWork : public LongWork {
 public:
  QtLongWork(QWidget* owner, QString label, LongWork*& working)
      : owner_(owner), label_(std::move(label)), working_(working) {
    working_ = this;
  }
  ~QtLongWork() override {
    if (working_ == this) working_ = nullptr;
    SetAside();
  }

  // Ends what shows of the work until it reports again.
  void SetAside() {
    dialog_.reset();
    if (!started_) return;
    started_ = false;
    shownAt_ = 0;
    QGuiApplication::restoreOverrideCursor();
    if (shown_) ShowWindow();
    shown_ = false;
  }

  bool Report(double done) override {
    if (!started_) {
      started_ = true;
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      ShowWindow();
      clock_.start();
      dialog_ =
          std::make_unique<QProgressDialog>(label_, QStringLiteral("Cancel"), 0, kSteps, owner_);
      dialog_->setObjectName("ProgressDialog");
      dialog_->setWindowTitle(QString::fromLatin1(kAppTitle));
      dialog_->setWindowModality(Qt::WindowModal);
      dialog_->setMinimumDuration(kDelayMs);
      dialog_->setAutoReset(false);
      dialog_->setAutoClose(false);
      dialog_->setValue(0);
      return true;
    }
    // Often enough to look alive, seldom enough to cost nothing.
    const qint64 now = clock_.elapsed();
    if (now - shownAt_ < kEveryMs) return !dialog_->wasCanceled();
    shownAt_ = now;
    const int step = static_cast<int>(std::clamp(done, 0.0, 1.0) * (kSteps - 1)) + 1;
    shown_ = shown_ || dialog_->isVisible();
    // Once it shows, the dialog lets events through when its value changes: Cancel may come.
    dialog_->setValue(std::max(step, dialog_->value()));
    if (dialog_->wasCanceled()) return Cancelled();
    if (!dialog_->isVisible() && now >= kDelayMs) dialog_->show();
    // The work may dwell on one value.
    if (dialog_->isVisible()) {
      shown_ = true;
      QCoreApplication::processEvents();
    }
    return dialog_->wasCanceled() ? Cancelled() : true;
  }

 private:
  static constexpr int kSteps = 1000;
  static constexpr int kDelayMs = 1000;
  static constexpr int kEveryMs = 40;

  // The work may take a while to stop: the window is not left under the closed dialog.
  bool Cancelled() {
    if (shown_) ShowWindow();
    shown_ = false;
    return false;
  }

  // Paints the window and hands the picture to the window system now; input waits.
  void ShowWindow() const {
    if (owner_ == nullptr) return;
    owner_->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

  QWidget* owner_;
  QString label_;
  LongWork*& working_;
  bool started_ = false;
  bool shown_ = false;  // the dialog has shown
  QElapsedTimer clock_;
  qint64 shownAt_ = 0;
  std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace

std::unique_ptr<LongWork> QtPrompts::StartLongWork(const std::string& label) {
  return std::make_unique<QtLongWork>(owner_, QString::fromStdString(label), working_);
}

void QtPrompts::SetLongWorkAside() {
  if (working_ != nullptr) static_cast<QtLongWork*>(working_)->SetAside();
}

std::optional<std::string> QtPrompts::FindTask(const std::vector<std::string>& keys) {
  BeforeModal();
  QDialog dialog(owner_);
  dialog.setObjectName("frmFindTask");
  dialog.setWindowTitle("Find Task");
  dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto* label = new QLabel("Key:", &dialog);
  auto* box = new QComboBox(&dialog);
  box->setObjectName("Key");
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setMaxVisibleItems(20);
  QStringList list;
  list.reserve(static_cast<qsizetype>(keys.size()));
  for (const std::string& key : keys) list.append(ToQString(key));
  box->addItems(list);
  box->setCurrentIndex(-1);
  box->setEditText(QString());
  // Keys are compared exactly: the box completes them as typed, letter case included.
  if (QCompleter* completer = box->completer()) {
    completer->setCaseSensitivity(Qt::CaseSensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setFilterMode(Qt::MatchStartsWith);
  }
  label->setBuddy(box);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(label);
  layout->addWidget(box);
  layout->addWidget(buttons);
  box->setMinimumWidth(240);
  box->setFocus();
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return box->currentText().toStdString();
}

std::optional<MenuItem> QtPrompts::ActionMenu() {
  if (actionMenu_ == nullptr) return std::nullopt;
  BeforeModal();
  const QAction* chosen = actionMenu_->exec(QCursor::pos());
  if (chosen == nullptr) return std::nullopt;
  for (int i = 0; i < kMenuItemCount; ++i) {
    const auto item = static_cast<MenuItem>(i);
    if (chosen->objectName() ==
        QLatin1String(MenuItemName(item).data(), MenuItemName(item).size())) {
      return item;
    }
  }
  return std::nullopt;
}

}  // namespace tarnel
