#include "app/Export.h"

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <memory>
#include <string_view>
#include <utility>

#include "app/CommandWork.h"
#include "app/MenuItem.h"
#include "files/WebFile.h"

namespace tarnel {

namespace {

constexpr const char* kExportTitle = "Export Picture";

struct FormatName {
  PictureFormat Format;
  std::string_view Extension;
};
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

std::string FolderOfFile(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The web file's name without its extension: what the picture is called at first.
std::string StemOf(const std::string& path) {
  std::string name = FileNameOf(path);
  const auto dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

void ShowExportFailure(Prompts& prompts, const std::string& path, const std::string& reason) {
  ShowError(prompts, "Cannot export " + FileNameOf(path) + ": " + reason);
}

}  // namespace

ViewPicture ShownPicture(const Frame& frame, const WindowState& state, const Web& web) {
  const WindowSize window{frame.Width(), frame.Height(), frame.ClientWidth(), frame.ClientHeight()};
  if (state.MemoryFailureShown) return ViewPicture(web, PictureView::Cleared, window);
  if (frame.Checked(MenuItem::mnuModeEdit)) return ViewPicture(web, PictureView::Edit, window);
  // The refresh ran the analysis; when it stopped, the window shows the cleared surface.
  if (web.NodeTable.Count() == 0 || state.AnalysisFailureShown || !web.StartNode() ||
      !web.FinishNode()) {
    return ViewPicture(web, PictureView::Cleared, window);
  }
  const PictureView view =
      frame.Checked(MenuItem::mnuAnalyseGantt) ? PictureView::Gantt : PictureView::CriticalTree;
  return ViewPicture(web, view, window);
}

std::optional<PictureFormat> FormatOfName(const std::string& path) {
  const std::string name = FileNameOf(path);
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string extension = name.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const FormatName& f : kFormats) {
    if (extension == f.Extension) return f.Format;
  }
  return std::nullopt;
}

std::string ExportPath(const std::string& path, PictureFormat filter) {
  if (FormatOfName(path)) return path;
  const std::string_view extension = ExtensionOf(filter);
  if (!path.empty() && path.back() == '.') return path + std::string(extension.substr(1));
  return path + std::string(extension);
}

void ExportPicture(const Frame& frame, Prompts& prompts, PictureOutput& output,
                   WindowState& state, const Web& web, const std::string& dialogFolder,
                   ExportDefaults& defaults) {
  std::string folder = defaults.Folder;
  if (folder.empty()) folder = FolderOfFile(web.WebFileName);
  if (folder.empty()) folder = dialogFolder;
  std::string name = StemOf(web.WebFileName);
  PictureFormat filter = defaults.Filter;

  std::string path;
  for (;;) {
    const std::optional<ExportChoice> choice =
        prompts.ChooseExportFile(folder, name, kExportTitle, filter);
    if (!choice || choice->Path.empty()) return;
    path = ExportPath(choice->Path, choice->Filter);
    filter = choice->Filter;
    // The dialog asked about the name as chosen; an added extension makes another name.
    if (path == choice->Path || !Exists(path) ||
        prompts.Message(FileNameOf(path) + " already exists.\nDo you want to replace it?",
                        kExportTitle, Icon::Question, Buttons::YesNo) == Answer::Yes) {
      break;
    }
    folder = FolderOfFile(choice->Path);
    name = FileNameOf(choice->Path);
  }
  defaults.Folder = FolderOfFile(path);
  defaults.Filter = filter;

  CommandWork work(prompts, state, "Exporting " + FileNameOf(path));
  const MadePicture made =
      output.Make(*FormatOfName(path), ShownPicture(frame, state, web), work.Reporter());
  if (made.Cancelled) return;
  if (!made.Ok) {
    ShowExportFailure(prompts, path, made.Reason);
    return;
  }
  const SaveResult saved = SaveWebFile(path, made.Bytes);
  if (!saved.Ok) ShowExportFailure(prompts, path, saved.Reason);
}

void PrintPicture(const Frame& frame, Prompts& prompts, PictureOutput& output, WindowState& state,
                  const Web& web, const std::string& dialogFolder) {
  const std::string webFolder = FolderOfFile(web.WebFileName);
  const std::string name =
      web.WebFileName.empty() ? std::string(kAppTitle) : StemOf(web.WebFileName);
  CommandWork work(prompts, state, "Printing " + name);
  const PrintResult printed =
      output.Print(ShownPicture(frame, state, web), name,
                   webFolder.empty() ? dialogFolder : webFolder, work.Reporter());
  switch (printed.Status) {
    case PrintStatus::Printed:
    case PrintStatus::Cancelled:
      return;
    case PrintStatus::Failed:
      ShowError(prompts, "Cannot print: " + printed.Reason);
      return;
    case PrintStatus::ToFile:
      // Made in memory: the old file stays whole unless the new one is.
      if (const SaveResult saved = SaveWebFile(printed.Path, printed.Bytes); !saved.Ok) {
        ShowError(prompts, "Cannot print: " + saved.Reason);
      }
      return;
  }
}

}  // namespace tarnel
