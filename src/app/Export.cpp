#include "app/Export.h"

#include <array>
#include <cctype>
#include <ctime>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "analysis/Analysis.h"
#include "app/ScheduleRows.h"
#include "app/Session.h"
#include "files/Paths.h"
#include "files/ProjectFile.h"
#include "files/WebFile.h"

namespace tarnel {

namespace {

constexpr const char* kExportTitle = "Export Picture";
constexpr const char* kExportScheduleTitle = "Export Schedule";
constexpr std::string_view kCsvExtension = ".csv";
constexpr const char* kExportProjectTitle = "Export Project";

struct FormatName {
  PictureFormat Format;
  std::string_view Extension;
};
// Extensions stand in lower case with their dot, the form FormatOfName gives a name's ending
// before comparing. The first entry is also ExtensionOf's fallback.
constexpr std::array<FormatName, 3> kFormats = {{
    {PictureFormat::Png, ".png"},
    {PictureFormat::Svg, ".svg"},
    {PictureFormat::Pdf, ".pdf"},
}};

std::string_view ExtensionOf(PictureFormat format) {
  for (const FormatName& f : kFormats) {
    if (f.Format == format) return f.Extension;
  }
  return kFormats[0].Extension;
}

// The folder of the web's file, or "" while the web has none.
std::string WebFolderOf(const Document& document) {
  return document.FileName().empty() ? std::string() : FolderOf(document.FileName());
}

// The web file's name without its extension: what the picture is called at first.
std::string StemOf(const std::string& path) {
  std::string name = FileNameOf(path);
  const auto dot = name.find_last_of('.');
  // "plan.v2.xml" becomes "plan.v2"; a name whose only dot comes first, such as ".xml", stays
  // whole instead of becoming empty.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// The extension of the file's name, from its last dot, in lower case; "" when it has none.
std::string ExtensionOfName(const std::string& path) {
  const std::string name = FileNameOf(path);
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos) return {};
  std::string extension = name.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// The path with the extension added; a name that ends in "." takes it without a second dot.
std::string WithExtension(const std::string& path, std::string_view extension) {
  if (!path.empty() && path.back() == '.') return path + std::string(extension.substr(1));
  return path + std::string(extension);
}

// Asks for the file an export writes: choose(folder, name) shows the dialog and returns the
// path as chosen (nullopt when cancelled), target(chosen) the path that is written. The dialog
// asked about the name as chosen; where target added an extension and a file of that name
// exists, this asks whether to replace it, and on No the dialog opens again in the chosen
// folder with the name as chosen.
template <typename Choose, typename Target>
std::optional<std::string> ChooseExportTarget(Prompts& prompts, const char* title,
                                              std::string folder, std::string name, Choose choose,
                                              Target target) {
  for (;;) {
    const std::optional<std::string> chosen = choose(folder, name);
    if (!chosen || chosen->empty()) return std::nullopt;
    std::string path = target(*chosen);
    if (path == *chosen || !PathExists(path) ||
        prompts.Message(FileNameOf(path) + " already exists.\nDo you want to replace it?", title,
                        Icon::Question, Buttons::YesNo) == Answer::Yes) {
      return path;
    }
    folder = FolderOf(*chosen);
    name = FileNameOf(*chosen);
  }
}

void ShowExportFailure(Prompts& prompts, const std::string& path, const std::string& reason) {
  ShowError(prompts, "Cannot export " + FileNameOf(path) + ": " + reason);
}

// Says what a picture holds when it could not hold all of it.
void ShowHeld(Prompts& prompts, PictureView view, const ChartExtent& held) {
  if (held.Whole()) return;
  prompts.Message(view == PictureView::Schedule ? TableHeldText(held) : ChartHeldText(held), "",
                  Icon::None, Buttons::OK);
}

}  // namespace

ViewPicture ShownPicture(const Frame& frame, PictureView view, const Web& web,
                         std::vector<ScheduleRow> rows) {
  const WindowSize window{frame.Width(), frame.Height(), frame.ClientWidth(), frame.ClientHeight()};
  if (view == PictureView::Schedule) return ViewPicture(web, std::move(rows), window);
  return ViewPicture(web, view, window);
}

std::optional<PictureFormat> FormatOfName(const std::string& path) {
  const std::string extension = ExtensionOfName(path);
  for (const FormatName& f : kFormats) {
    if (extension == f.Extension) return f.Format;
  }
  return std::nullopt;
}

std::string ChartHeldText(const ChartExtent& chart) {
  const auto part = [](int32_t shown, int32_t all, const char* one, const char* many) {
    const std::string of = std::to_string(all) + " " + (all == 1 ? one : many);
    return shown == all ? "all " + of : "the first " + std::to_string(shown) + " of the " + of;
  };
  return "The picture holds " + part(chart.Rows, chart.AllRows, "task", "tasks") + " and " +
         part(chart.TimeUnits, chart.AllTimeUnits, "time unit", "time units") + " of the chart.";
}

std::string TableHeldText(const ChartExtent& table) {
  return "The picture holds the first " + std::to_string(table.Rows) + " of the " +
         std::to_string(table.AllRows) + " tasks of the schedule.";
}

std::string ExportPath(const std::string& path, PictureFormat filter) {
  return FormatOfName(path) ? path : WithExtension(path, ExtensionOf(filter));
}

std::string ProjectPath(const std::string& path, ProjectFormat filter) {
  const std::string_view extension = filter == ProjectFormat::MsProjectXml
                                         ? std::string_view(".xml")
                                         : std::string_view(".planner");
  return ExtensionOfName(path) == extension ? path : WithExtension(path, extension);
}

ProjectDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!::localtime_r(&now, &local)) return {};
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string SchedulePath(const std::string& path) {
  return ExtensionOfName(path) == kCsvExtension ? path : WithExtension(path, kCsvExtension);
}

std::string Session::ExportFolder() const {
  if (!exportDefaults_.Folder.empty()) return exportDefaults_.Folder;
  std::string folder = WebFolderOf(document_);
  return folder.empty() ? DialogFolder() : folder;
}

// Asks for a file: in the folder of the last export, else the web file's folder, else where
// Save As opens, with the filter of the last export. Makes the picture in the format of
// ExportPath and writes it as webs are written: whole or not at all. When the extension was
// added and a file of that name exists, asks first whether to replace it (on No, the dialog
// opens again). A failure shows "Cannot export <file name>: <reason>"; a cancelled dialog or a
// cancelled export does nothing.
void Session::ExportPicture() {
  if (pictures_ == nullptr) return;
  const std::string folder = ExportFolder();
  PictureFormat filter = exportDefaults_.Filter;
  const std::optional<std::string> chosen = ChooseExportTarget(
      prompts_, kExportTitle, folder, StemOf(document_.FileName()),
      [&](const std::string& in, const std::string& name) -> std::optional<std::string> {
        const std::optional<ExportChoice> choice =
            prompts_.ChooseExportFile(in, name, kExportTitle, filter);
        if (!choice) return std::nullopt;
        filter = choice->Filter;
        return choice->Path;
      },
      [&](const std::string& path) { return ExportPath(path, filter); });
  if (!chosen) return;
  const std::string& path = *chosen;
  exportDefaults_.Folder = FolderOf(path);
  exportDefaults_.Filter = filter;

  const PictureView view = ShownView();
  // Its progress dialog closes before any box.
  const MadePicture made =
      WithProgress("Exporting " + FileNameOf(path), [&](const Progress& progress) {
        // At once, before the picture is planned: the window is shown again where the dialog
        // was, and the pointer is busy.
        if (!GoOn(progress, 0)) return MadePicture::Stopped();
        return pictures_->Make(*FormatOfName(path),
                               ShownPicture(frame_, view, document_.web(), ShownScheduleRows(view)),
                               progress);
      });
  if (made.Cancelled) return;
  if (!made.Ok) {
    ShowExportFailure(prompts_, path, made.Reason);
    return;
  }
  ShowHeld(prompts_, view, made.Chart);
  const SaveResult saved = SaveWebFile(path, made.Bytes);
  if (!saved.Ok) ShowExportFailure(prompts_, path, saved.Reason);
}

// Prints the picture through the print dialog; a file destination proposes the web's name with
// ".pdf" in the web's folder (where Save As opens while the web has none), and the file is
// written as webs are. A failure shows "Cannot print: <reason>". A cancelled dialog or print
// does nothing.
void Session::PrintPicture() {
  if (pictures_ == nullptr) return;
  const std::string webFolder = WebFolderOf(document_);
  const std::string name =
      document_.FileName().empty() ? std::string(kAppTitle) : StemOf(document_.FileName());
  const PictureView view = ShownView();
  const PrintResult printed = WithProgress("Printing " + name, [&](const Progress& progress) {
    // At once, as for an export; the work steps aside while the print dialog shows.
    if (!GoOn(progress, 0)) return PrintResult::Cancelled();
    return pictures_->Print(ShownPicture(frame_, view, document_.web(), ShownScheduleRows(view)),
                            name, webFolder.empty() ? DialogFolder() : webFolder, progress);
  });
  if (printed.Status == PrintStatus::Printed || printed.Status == PrintStatus::ToFile) {
    ShowHeld(prompts_, view, printed.Chart);
  }
  switch (printed.Status) {
    case PrintStatus::Printed:
    case PrintStatus::Cancelled:
      return;
    case PrintStatus::Failed:
      ShowError(prompts_, "Cannot print: " + printed.Reason);
      return;
    case PrintStatus::ToFile:
      // Made in memory: the old file stays whole unless the new one is.
      if (const SaveResult saved = SaveWebFile(printed.Path, printed.Bytes); !saved.Ok) {
        ShowError(prompts_, "Cannot print: " + saved.Reason);
      }
      return;
  }
}

// Asks for a file as Export Picture does (the folder of the last export, else the web file's,
// else where Save As opens; the web's name; the path of SchedulePath, with the same question
// before an added extension replaces a file), then writes the schedule of the analysed web
// there as CSV, whole or not at all. A failure shows "Cannot export <file name>: <reason>"; a
// cancelled dialog does nothing. Only in Analyse Mode, where the times are those of the web.
void Session::ExportSchedule() {
  if (mode_ != Mode::Analyse) return;
  const std::string folder = ExportFolder();
  const std::optional<std::string> path = ChooseExportTarget(
      prompts_, kExportScheduleTitle, folder, StemOf(document_.FileName()),
      [&](const std::string& in, const std::string& name) {
        return prompts_.ChooseScheduleFile(in, name, kExportScheduleTitle);
      },
      SchedulePath);
  if (!path) return;
  exportDefaults_.Folder = FolderOf(*path);
  std::string text;
  try {
    text = ScheduleCsv(InScheduleOrder(ScheduleRows(document_.web(), locale_), scheduleOrder_),
                       document_.web());
  } catch (const std::bad_alloc&) {
    ShowExportFailure(prompts_, *path, "not enough memory");
    return;
  }
  const SaveResult saved = SaveWebFile(*path, text);
  if (!saved.Ok) ShowExportFailure(prompts_, *path, saved.Reason);
}

// The tasks and links of the web, as MS Project XML or a GNOME Planner file, the format by the
// dialog's filter; the tasks start on their early starts from today (the analysis is run
// for them, on a web with "St" and "Fn" rebuilt, in either mode).
void Session::ExportProjectFile() {
  const std::string folder = ExportFolder();
  ProjectFormat format = exportDefaults_.Project;
  const std::optional<std::string> path = ChooseExportTarget(
      prompts_, kExportProjectTitle, folder, StemOf(document_.FileName()),
      [&](const std::string& in, const std::string& name) -> std::optional<std::string> {
        const std::optional<ProjectChoice> c =
            prompts_.ChooseProjectFile(in, name, kExportProjectTitle, format);
        if (!c) return std::nullopt;
        format = c->Filter;
        return c->Path;
      },
      [&](const std::string& chosen) { return ProjectPath(chosen, format); });
  if (!path) return;
  exportDefaults_.Folder = FolderOf(*path);
  exportDefaults_.Project = format;
  Web& web = document_.web();
  if (web.NodeTable.Count() > 0) {
    RefreshDisplay();  // "St" and "Fn" as the analysis needs them
    if (mode_ == Mode::Edit) AnalyseWeb(web);
  }
  const SaveResult saved = ::tarnel::ExportProject(web, format, Today(), *path);
  if (!saved.Ok) ShowError(prompts_, saved.Message);
}

}  // namespace tarnel
