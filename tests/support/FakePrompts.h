#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Prompts.h"

namespace tarnel::test {

// Prompts with scripted answers and a log of everything shown. An unscripted message box
// answers OK (or No for Yes/No); an unscripted file dialog or node dialog is cancelled; an
// unscripted action menu closes without a choice; an unscripted Export Picture or Export
// Schedule dialog is cancelled.
class FakePrompts : public Prompts {
 public:
  struct Shown {
    std::string Text;
    std::string Title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::OK;
  };
  struct FileRequest {
    FileDialogMode Mode;
    std::string InitialFolder;
    std::string FileName;
    std::string Title;
  };
  struct ExportRequest {
    std::string InitialFolder;
    std::string FileName;
    std::string Title;
    PictureFormat Filter = PictureFormat::Png;
  };
  // One long work started: its label and what it reported.
  struct Work {
    std::string Label;
    std::vector<double> Reports;
    bool Ended = false;
  };
  struct NodeRequest {
    std::string Title;
    std::string Key;
    std::string Length;
  };

  std::vector<Shown> Messages;
  std::vector<FileRequest> FileRequests;
  std::vector<ExportRequest> ExportRequests;
  std::vector<FileRequest> ScheduleRequests;  // of the Export Schedule dialog (Mode: Save)
  std::vector<FileRequest> ImportRequests;    // of the Import dialog (Mode: Open)
  std::vector<ExportRequest> ProjectRequests;  // of the Export Project dialog (Filter unused)
  std::vector<ProjectFormat> ProjectFilters;   // the filter each Export Project dialog chose first
  std::vector<NodeRequest> NodeRequests;
  int ActionMenuShown = 0;
  std::vector<Work> Works;
  // The long work's Cancel is pressed at its report of this number (counted from 1 across all
  // works); 0: never.
  int CancelAtReport = 0;
  // Runs at every report of a long work (a resize of the window meanwhile, say).
  std::function<void()> OnReport;

  std::deque<Answer> Answers;                    // for Yes/No boxes
  std::deque<std::optional<std::string>> Files;  // nullopt: cancel
  // The Export Picture dialog's answers; nullopt: cancel.
  std::deque<std::optional<ExportChoice>> ExportFiles;
  std::deque<std::optional<std::string>> ScheduleFiles;  // nullopt: cancel
  std::deque<std::optional<std::string>> ImportFiles;    // nullopt: cancel
  std::deque<std::optional<ProjectChoice>> ProjectFiles;  // nullopt: cancel
  std::deque<NodeEntry> NodeEntries;
  std::deque<std::optional<MenuItem>> MenuChoices;
  // The Find Task dialog's answers (nullopt: cancel; unscripted: cancel), and the keys it was
  // offered each time.
  std::deque<std::optional<std::string>> FoundKeys;
  std::vector<std::vector<std::string>> FindRequests;

  Answer Message(const std::string& text, const std::string& title, Icon icon,
                 Buttons buttons) override;
  std::optional<std::string> ChooseFile(FileDialogMode mode, const std::string& initialFolder,
                                        const std::string& title) override;
  std::optional<ExportChoice> ChooseExportFile(const std::string& initialFolder,
                                               const std::string& fileName,
                                               const std::string& title,
                                               PictureFormat filter) override;
  std::optional<std::string> ChooseScheduleFile(const std::string& initialFolder,
                                                const std::string& fileName,
                                                const std::string& title) override;
  std::optional<std::string> ChooseImportFile(const std::string& initialFolder,
                                              const std::string& title) override;
  std::optional<ProjectChoice> ChooseProjectFile(const std::string& initialFolder,
                                                 const std::string& fileName,
                                                 const std::string& title,
                                                 ProjectFormat filter) override;
  NodeEntry NodeDialog(const std::string& title, const std::string& key,
                       const std::string& length) override;
  std::optional<MenuItem> ActionMenu() override;
  std::optional<std::string> FindTask(const std::vector<std::string>& keys) override;
  std::unique_ptr<LongWork> StartLongWork(const std::string& label) override;

  // The texts of the messages shown so far.
  std::vector<std::string> Texts() const;
  void Forget();
};

}  // namespace tarnel::test
