/*
 * Turns the view the window shows at the moment into a file or a print. Both commands start from
 * ShownPicture, which reads the frame's ticks and what the last refresh left in the state, and
 * runs no analysis itself. An export settles path and format first, then makes all the bytes in
 * memory and only then writes them; a failure at either stage ends in the same kind of message.
 */
#include "app/Export.h"

#include <array>
#include <cctype>
#include <string_view>
#include <utility>

#include "app/MenuItem.h"
#include "files/WebFile.h"

namespace tarnel {

namespace {

constexpr const char* kExportTitle = "Export Picture";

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

// "/home/a.xml" gives "/home", "/a.xml" gives "/", and a bare "a.xml" gives an empty string, which
// makes ExportPicture use dialogFolder.
std::string FolderOfFile(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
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

void ShowExportFailure(Prompts& prompts, const std::string& path, const std::string& reason) {
  ShowError(prompts, "Cannot export " + FileNameOf(path) + ": " + reason);
}

}  // namespace

ViewPicture ShownPicture(const Frame& frame, const WindowState& state, const Web& web) {
  const WindowSize window{frame.Width(), frame.Height(), frame.ClientWidth(), frame.ClientHeight()};
  // Tested first, so an empty web in Edit Mode still gets the edit view, not the cleared surface.
  if (frame.Checked(MenuItem::mnuModeEdit)) {
    return ViewPicture(web, PictureView::Edit, window, state.FromNode, state.ToNode);
  }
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
  // std::tolower is undefined for negative values other than EOF, which a plain char may hold;
  // hence the cast.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const FormatName& f : kFormats) {
    if (extension == f.Extension) return f.Format;
  }
  return std::nullopt;
}

void ExportPicture(const Frame& frame, Prompts& prompts, PictureOutput& output,
                   const WindowState& state, const Web& web, const std::string& dialogFolder) {
  const std::string webFolder = FolderOfFile(web.WebFileName);
  const std::optional<ExportChoice> choice = prompts.ChooseExportFile(
      webFolder.empty() ? dialogFolder : webFolder, StemOf(web.WebFileName), kExportTitle);
  if (!choice || choice->Path.empty()) return;

  std::string path = choice->Path;
  std::optional<PictureFormat> format = FormatOfName(path);
  // The extension is added, not swapped: "plan.v2" with the PNG filter becomes "plan.v2.png".
  if (!format) {
    format = choice->Filter;
    path += ExtensionOf(*format);
  }

  const MadePicture made = output.Make(*format, ShownPicture(frame, state, web));
  if (!made.Ok) {
    ShowExportFailure(prompts, path, made.Reason);
    return;
  }
  const SaveResult saved = SaveWebFile(path, made.Bytes);
  if (!saved.Ok) ShowExportFailure(prompts, path, saved.Reason);
}

void PrintPicture(const Frame& frame, Prompts& prompts, PictureOutput& output,
                  const WindowState& state, const Web& web) {
  const PrintResult printed = output.Print(ShownPicture(frame, state, web));
  if (printed.Status == PrintStatus::Failed) ShowError(prompts, "Cannot print: " + printed.Reason);
}

}  // namespace tarnel
