#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/Surface.h"
#include "model/Node.h"

namespace tarnel {

// One task of the Schedule view: a row of its table.
struct ScheduleRow {
  std::string Key;
  float Length = 0;
  std::string LengthText;          // the length as the node dialog shows it
  std::optional<TaskTimes> Times;  // none: the analysis did not reach the task
  bool Critical = false;           // its longest path arrives along the critical path
  friend bool operator==(const ScheduleRow&, const ScheduleRow&) = default;
};

// The columns of the schedule's table, in order; the last one draws the task as a bar.
enum class ScheduleColumn {
  Key,
  Length,
  EarlyStart,
  EarlyFinish,
  LateStart,
  LateFinish,
  TotalFloat,
  FreeFloat,
  Bar,
};
inline constexpr int kScheduleColumns = static_cast<int>(ScheduleColumn::Bar) + 1;
// The columns that hold text (every one but the bar).
inline constexpr int kScheduleTextColumns = kScheduleColumns - 1;

// The columns' titles; the bar's is empty.
inline constexpr std::array<const char*, kScheduleColumns> kScheduleTitles = {
    "Key",          "Length",     "Early Start",
    "Early Finish", "Late Start", "Late Finish",
    "Total Float",  "Free Float", "",
};

// What a value that the analysis did not give shows: an en dash.
inline constexpr const char* kNoValue = "\xE2\x80\x93";

// One of the six times of a row, for the columns from EarlyStart to FreeFloat.
std::optional<int16_t> TimeOf(const ScheduleRow& row, ScheduleColumn column);

// The text of a cell as the table shows it: the key, the length as shown, a time in decimal
// digits, or kNoValue. Empty for the bar.
std::string CellText(const ScheduleRow& row, ScheduleColumn column);

// The colours of a task's bar: red on the critical path, blue elsewhere, as in the Gantt chart;
// the float after it, up to its late finish, pale.
inline constexpr Colour kFloatColour = 0xF5D8C0;  // RGB 192, 216, 245
inline constexpr Colour BarColour(const ScheduleRow& row) {
  return row.Critical ? kRed : kBlue;
}

// The time scale of the bar column, the same for every row: From ... To holds 0 and every time
// of every row, so "Fn"'s early start ends it unless a negative length reaches further.
struct TimeSpan {
  int32_t From = 0;
  int32_t To = 0;
  int32_t Units() const { return To - From; }
  friend bool operator==(const TimeSpan&, const TimeSpan&) = default;
};
TimeSpan SpanOf(const std::vector<ScheduleRow>& rows);

// A task's bar and float in the bar column, as parts of the scale: the bar from its early start
// to its early finish (the other way round for a negative length), the float from there to its
// late finish (none when that is not later). Empty for a row without times or a scale of no
// units.
struct BarExtent {
  double BarFrom = 0;
  double BarTo = 0;
  double FloatTo = 0;
};
std::optional<BarExtent> BarOf(const ScheduleRow& row, const TimeSpan& span);

// The schedule's table as a picture: the header row at the top, then a row per task in the
// rows' order; texts in black, the keys at the left of their column and the numbers at the
// right, the bars in the last column, grid lines between rows and columns.
struct TableLayout {
  std::vector<double> Edges;  // x of the columns' left edges, then the last one's right edge
  double RowHeight = 0;       // of the header and of every row
  TimeSpan Span;
  int32_t FirstRow = 0;  // the first row that the canvas holds below the header
  int32_t Rows = 0;      // how many it holds from there
  double Width() const { return Edges.empty() ? 0 : Edges.back(); }
  double Height() const { return RowHeight * (Rows + 1.0); }
};

// The layout of the table of every row, with its texts measured on s; when the whole table
// would be taller than largest, it holds the first rows that fit (at least one).
TableLayout PlanScheduleTable(Surface& s, const std::vector<ScheduleRow>& rows, double largest);

// The table's header and its rows FirstRow ... FirstRow + Rows - 1 on s, the header's top-left
// corner at (0, 0); s is cleared first.
void DrawScheduleTable(Surface& s, const std::vector<ScheduleRow>& rows, const TableLayout& t);

}  // namespace tarnel
