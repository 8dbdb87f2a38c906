#pragma once

#include <functional>

#include <QString>

#include "app/Prompts.h"

class QMenu;
class QWidget;

namespace tarnel {

// The Prompts with real widgets, owned by the main window: message boxes, the file dialogs,
// the Export Picture and Export Schedule dialogs, the node dialog and the action menu mnuEdit as a
// pop-up at the pointer.
class QtPrompts : public Prompts {
 public:
  // owner: the window that owns every box and dialog; actionMenu: mnuEdit. beforeModal runs
  // before any box, dialog or pop-up opens (the window shows its latest picture with it).
  QtPrompts(QWidget* owner, QMenu* actionMenu, std::function<void()> beforeModal = {});

  Answer Message(const std::string& text, const std::string& title, Icon icon,
                 Buttons buttons) override;
  std::optional<std::string> ChooseFile(FileDialogMode mode, const std::string& initialFolder,
                                        const std::string& title) override;
  std::optional<ExportChoice> ChooseExportFile(const std::string& initialFolder,
                                               const std::string& fileName,
                                               const std::string& title,
                                               PictureFormat filter) override;
  std::optional<std::string> ChooseImportFile(const std::string& initialFolder,
                                              const std::string& title) override;
  std::optional<ProjectChoice> ChooseProjectFile(const std::string& initialFolder,
                                                 const std::string& fileName,
                                                 const std::string& title,
                                                 ProjectFormat filter) override;
  std::optional<std::string> ChooseScheduleFile(const std::string& initialFolder,
                                                const std::string& fileName,
                                                const std::string& title) override;
  NodeEntry NodeDialog(const std::string& title, const std::string& key,
                       const std::string& length) override;
  std::optional<MenuItem> ActionMenu() override;
  std::optional<std::string> FindTask(const std::vector<std::string>& keys) override;
  std::unique_ptr<LongWork> StartLongWork(const std::string& label) override;

  // The long work under way, if any, steps aside for a modal dialog of its own (the print
  // dialog): its progress dialog closes and the pointer is not busy until it reports again,
  // when it starts anew (the window painted, a dialog after another second).
  void SetLongWorkAside();

 private:
  void BeforeModal() const;

  QWidget* owner_;
  QMenu* actionMenu_;
  LongWork* working_ = nullptr;  // the long work under way
  std::function<void()> beforeModal_;
};

// The program keeps no settings, but Qt's file dialog stores its history, its last folder and
// its layout under the user's configuration folder whenever one closes. This sends every
// user-scope setting of the process where nothing can be written. Call it once, before the
// first dialog.
void KeepNoSettings();

// A message's text as a message box shows it: CR LF and lone CR line ends become line feeds.
QString MessageBoxText(const std::string& text);

}  // namespace tarnel
