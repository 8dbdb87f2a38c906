#pragma once

#include <optional>
#include <string>

#include "app/Frame.h"
#include "app/PictureOutput.h"
#include "display/ViewPicture.h"
#include "display/Views.h"
#include "model/Web.h"

namespace tarnel {

// The File menu's "Export Picture..." and "Print..." (Session::ExportPicture and
// Session::PrintPicture) draw the view the window shows now whole (ViewPicture), as a PNG, SVG
// or PDF file or on a printer. Neither changes the web, its file name, WebModified, the caption
// or the selection. These are their parts.

// The picture of the view that the window shows, as the plan: the edit view as if nothing
// were selected (the selection's colours are the window's, not the plan's).
ViewPicture ShownPicture(const Frame& frame, PictureView view, const Web& web);

// The format that a file name's extension names (".png", ".svg", ".pdf", in any case).
std::optional<PictureFormat> FormatOfName(const std::string& path);

// The path a picture is written to: the path as chosen when its extension names a format,
// otherwise with the filter's extension added (a name that ends in "." takes it without a
// second dot).
std::string ExportPath(const std::string& path, PictureFormat filter);

// What a picture of a Gantt chart that its canvas could not hold whole holds: "The picture holds
// the first 14398 of the 32765 tasks and all 120 time units of the chart."
std::string ChartHeldText(const ChartExtent& chart);

// What the Export Picture dialog keeps from one use to the next within a run (nothing is
// stored on disk): the folder and the filter chosen last.
struct ExportDefaults {
  std::string Folder;  // empty until a picture has been exported
  PictureFormat Filter = PictureFormat::Png;
};

}  // namespace tarnel
