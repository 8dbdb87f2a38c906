#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MenuItem.h"
#include "app/PictureOutput.h"
#include "files/ProjectFile.h"
#include "model/Refusal.h"

namespace tarnel {

inline constexpr const char* kAppTitle = "Tarnel";

enum class Icon { None, Critical, Question };
enum class Buttons { OK, YesNo, YesNoCancel };
enum class Answer { OK, Yes, No, Cancel };
enum class FileDialogMode { Open, Save };

// What the node dialog returned.
struct NodeEntry {
  std::string Key;
  std::string Length;
  bool Cancelled = false;
};

// What the Export Picture dialog returned: the path as chosen, and the filter that was
// chosen with it ("PNG image (*.png)", "SVG drawing (*.svg)" or "PDF document (*.pdf)").
struct ExportChoice {
  std::string Path;
  PictureFormat Filter = PictureFormat::Png;
};

// What the Export Project dialog returned: the path as chosen, and the filter that was chosen
// with it ("MS Project XML (*.xml)" or "GNOME Planner (*.planner)").
struct ProjectChoice {
  std::string Path;
  ProjectFormat Filter = ProjectFormat::MsProjectXml;
};

// Work the user may have to wait for. Nothing shows until it first reports; from then on the
// pointer shows that the program is busy, and once the work has taken about a second a progress
// dialog with its label and Cancel shows how far it has come. It ends when it is dropped.
class LongWork {
 public:
  virtual ~LongWork() = default;
  // done: the part done so far, 0 to 1. False once the user has cancelled.
  virtual bool Report(double done) = 0;
};

// Everything that asks the user something or tells the user something: modal message boxes,
// the file dialogs, the node dialog and the pop-up action menu. Implemented with real widgets
// in ui/ and scripted in tests.
class Prompts {
 public:
  virtual ~Prompts() = default;

  // A modal message box. An empty title means the application's title, "Tarnel". Closing a
  // Yes/No box without choosing answers No; closing a Yes/No/Cancel box (Escape included)
  // answers Cancel. Yes is the default button of both.
  virtual Answer Message(const std::string& text, const std::string& title, Icon icon,
                         Buttons buttons) = 0;

  // The Open or Save dialog for web files (the filter "*.xml", a name typed without an
  // extension takes ".xml"), proposing no name; the full path of the chosen file, or nullopt
  // when cancelled.
  virtual std::optional<std::string> ChooseFile(FileDialogMode mode,
                                                const std::string& initialFolder,
                                                const std::string& title) = 0;

  // The Export Picture dialog: a Save dialog with the three picture filters, filter chosen at
  // first; the path and the chosen filter, or nullopt when cancelled.
  virtual std::optional<ExportChoice> ChooseExportFile(const std::string& initialFolder,
                                                       const std::string& fileName,
                                                       const std::string& title,
                                                       PictureFormat filter) = 0;

  // The Export Schedule dialog: a Save dialog for CSV files ("CSV file (*.csv)", a name without
  // an extension takes ".csv"); the full path, or nullopt when cancelled.
  virtual std::optional<std::string> ChooseScheduleFile(const std::string& initialFolder,
                                                        const std::string& fileName,
                                                        const std::string& title) = 0;

  // The Import dialog: an Open dialog for plans of other planners ("Plans (*.xml *.planner
  // *.csv)" at first, then "MS Project XML (*.xml)", "GNOME Planner (*.planner)", "CSV file
  // (*.csv)" and "All files (*)"); the full path, or nullopt when cancelled.
  virtual std::optional<std::string> ChooseImportFile(const std::string& initialFolder,
                                                      const std::string& title) = 0;

  // The Export Project dialog: a Save dialog with the filters "MS Project XML (*.xml)" and
  // "GNOME Planner (*.planner)", filter chosen at first; the path and the chosen filter, or
  // nullopt when cancelled.
  virtual std::optional<ProjectChoice> ChooseProjectFile(const std::string& initialFolder,
                                                         const std::string& fileName,
                                                         const std::string& title,
                                                         ProjectFormat filter) = 0;

  // The node dialog with the given title and texts, shown modally until OK or Cancel.
  virtual NodeEntry NodeDialog(const std::string& title, const std::string& key,
                               const std::string& length) = 0;

  // The action menu as a modal pop-up at the pointer; the chosen item, or nullopt.
  virtual std::optional<MenuItem> ActionMenu() = 0;

  // The Find Task dialog: an editable box that completes these keys; the key as typed, or
  // nullopt when cancelled.
  virtual std::optional<std::string> FindTask(const std::vector<std::string>& keys) = 0;

  // Long work with this label (see LongWork).
  virtual std::unique_ptr<LongWork> StartLongWork(const std::string& label) = 0;
};

// A critical message with OK, the form every refusal of an editing operation takes.
inline void ShowError(Prompts& p, const std::string& text, const std::string& title = "") {
  p.Message(text, title, Icon::Critical, Buttons::OK);
}
inline void ShowError(Prompts& p, const Refusal& refusal) {
  ShowError(p, refusal.Text, refusal.Title);
}

}  // namespace tarnel
