#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/Frame.h"
#include "app/NumberLocale.h"
#include "app/PictureOutput.h"
#include "display/ViewPicture.h"
#include "display/Views.h"
#include "files/ProjectFile.h"
#include "model/Web.h"

namespace tarnel {

// The File menu's "Export Picture..." and "Print..." (Session::ExportPicture and
// Session::PrintPicture) draw the view the window shows now whole (ViewPicture), as a PNG, SVG
// or PDF file or on a printer; "Export Schedule..." (Session::ExportSchedule) writes the
// schedule as a CSV file. None changes the web, its file name, whether it is modified, the
// caption or the selection. These are their parts.

// The picture of the view that the window shows, as the plan: the edit view as if nothing
// were selected (the selection's colours are the window's, not the plan's); the schedule's
// table with these rows, in the order the table shows them.
ViewPicture ShownPicture(const Frame& frame, PictureView view, const Web& web,
                         std::vector<ScheduleRow> rows);

// The format that a file name's extension names (".png", ".svg", ".pdf", in any case).
std::optional<PictureFormat> FormatOfName(const std::string& path);

// The path a picture is written to: the path as chosen when its extension names a format,
// otherwise with the filter's extension added (a name that ends in "." takes it without a
// second dot).
std::string ExportPath(const std::string& path, PictureFormat filter);

// The path a schedule is written to: the path as chosen when its extension is ".csv" (in any
// case), otherwise with ".csv" added as ExportPath adds a picture's.
std::string SchedulePath(const std::string& path);

// The path a project is written to: the path as chosen when its extension is the filter's
// (".xml" or ".planner", in any case), otherwise with it added as ExportPath adds a picture's.
std::string ProjectPath(const std::string& path, ProjectFormat filter);

// The day it is, where the user is: the day an exported project starts.
ProjectDate Today();

// What a picture of a Gantt chart that its canvas could not hold whole holds: "The picture holds
// the first 14398 of the 32765 tasks and all 120 time units of the chart."
std::string ChartHeldText(const ChartExtent& chart);
// The same for the schedule's table: "The picture holds the first 5331 of the 32765 tasks of
// the schedule."
std::string TableHeldText(const ChartExtent& table);

}  // namespace tarnel
