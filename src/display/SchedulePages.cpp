/*
 * Lays out and draws a table of tasks with a bar chart in its last column. PlanScheduleTable
 * measures the texts and fixes column edges, row height, time scale and the number of rows that
 * fit; DrawScheduleTable then paints from that layout without changing it. Both work in twips, and
 * only the filled rectangles are turned into pixels. Cell texts and bar positions come from
 * functions that need no surface, so they depend on the row and the scale alone.
 */
#include "display/SchedulePages.h"

#include <algorithm>
#include <cmath>

namespace tarnel {

namespace {

constexpr double kCellPadding = 60;  // twips between a cell's text and its edges
constexpr double kRowPadding = 90;   // twips a row is higher than its text
constexpr double kBarColumnWidth = 4320;
constexpr Colour kTableBackground = kWhite;
constexpr Colour kTableLines = kAppWorkspace;

// The widest text a time can have; times are 16-bit.
constexpr const char* kWidestTime = "-32768";

// Relies on the six time columns standing next to each other in ScheduleColumn; a column put
// between them would count as a time.
bool IsTime(ScheduleColumn c) {
  return c >= ScheduleColumn::EarlyStart && c <= ScheduleColumn::FreeFloat;
}

int ToPixelsX(const Surface& s, double twips) {
  return static_cast<int>(std::lround(s.TwipsToPixelsX(static_cast<float>(twips))));
}
int ToPixelsY(const Surface& s, double twips) {
  return static_cast<int>(std::lround(s.TwipsToPixelsY(static_cast<float>(twips))));
}

// A rectangle in twips, filled in whole pixels.
void FillTwips(Surface& s, double left, double top, double right, double bottom) {
  // The edges are rounded, not the width, so two rectangles that share an edge in twips also share
  // it in pixels, with no gap or overlap. Edges at 10.4 and 20.6 pixels give x = 10 and w = 11. A
  // rectangle that rounds to nothing is not drawn.
  const int x = ToPixelsX(s, left);
  const int y = ToPixelsY(s, top);
  const int w = ToPixelsX(s, right) - x;
  const int h = ToPixelsY(s, bottom) - y;
  if (w > 0 && h > 0) s.FillPixelRect(x, y, w, h);
}

}  // namespace

std::optional<int16_t> TimeOf(const ScheduleRow& row, ScheduleColumn column) {
  if (!row.Times) return std::nullopt;
  const TaskTimes& t = *row.Times;
  switch (column) {
    case ScheduleColumn::EarlyStart:
      return t.EarlyStart;
    case ScheduleColumn::EarlyFinish:
      return t.EarlyFinish;
    case ScheduleColumn::LateStart:
      return t.LateStart;
    case ScheduleColumn::LateFinish:
      return t.LateFinish;
    case ScheduleColumn::TotalFloat:
      return t.TotalFloat;
    case ScheduleColumn::FreeFloat:
      return t.FreeFloat;
    default:
      return std::nullopt;
  }
}

std::string CellText(const ScheduleRow& row, ScheduleColumn column) {
  switch (column) {
    case ScheduleColumn::Key:
      return row.Key;
    case ScheduleColumn::Length:
      return row.LengthText;
    case ScheduleColumn::Bar:
      return {};
    default:
      break;
  }
  // The columns without a time have returned above, so an empty result here means that the row has
  // no Times.
  const std::optional<int16_t> time = TimeOf(row, column);
  return time ? std::to_string(*time) : std::string(kNoValue);
}

TimeSpan SpanOf(const std::vector<ScheduleRow>& rows) {
  // The span starts as 0 to 0, so it holds 0 whatever the times are: times from 4 to 9 give 0 to
  // 9, and no rows give a span of no units.
  TimeSpan span;
  for (const ScheduleRow& r : rows) {
    if (!r.Times) continue;
    for (const int32_t t :
         {r.Times->EarlyStart, r.Times->EarlyFinish, r.Times->LateStart, r.Times->LateFinish}) {
      span.From = std::min(span.From, t);
      span.To = std::max(span.To, t);
    }
  }
  return span;
}

// With a span of 0 to 10, a task with early start 3, early finish 5 and late finish 8 gets BarFrom
// 0.3, BarTo 0.5 and FloatTo 0.8. A span of no units is turned away first, as part divides by it.
std::optional<BarExtent> BarOf(const ScheduleRow& row, const TimeSpan& span) {
  if (!row.Times || span.Units() <= 0) return std::nullopt;
  const auto part = [&span](int32_t t) {
    return static_cast<double>(t - span.From) / static_cast<double>(span.Units());
  };
  const int32_t start = std::min(row.Times->EarlyStart, row.Times->EarlyFinish);
  const int32_t finish = std::max(row.Times->EarlyStart, row.Times->EarlyFinish);
  BarExtent b;
  b.BarFrom = part(start);
  b.BarTo = part(finish);
  // A late finish before the bar's end gives FloatTo equal to BarTo, a float of no width.
  b.FloatTo = std::max(b.BarTo, part(row.Times->LateFinish));
  return b;
}

TableLayout PlanScheduleTable(Surface& s, const std::vector<ScheduleRow>& rows, double largest) {
  std::array<double, kScheduleTextColumns> widths{};
  double textHeight = 0;
  const auto widen = [&](int column, const std::string& text) {
    const TextSize size = s.MeasureText(text);
    widths[column] = std::max<double>(widths[column], size.Width);
    textHeight = std::max<double>(textHeight, size.Height);
  };
  for (int c = 0; c < kScheduleTextColumns; ++c) {
    widen(c, kScheduleTitles[c]);
    if (IsTime(static_cast<ScheduleColumn>(c))) {
      // Time columns are sized for the widest possible value instead of the rows' own times, so
      // their widths do not change with the data and the loop over the rows needs to measure only
      // keys and lengths.
      widen(c, kWidestTime);
      widen(c, kNoValue);
    }
  }
  for (const ScheduleRow& r : rows) {
    widen(static_cast<int>(ScheduleColumn::Key), r.Key);
    widen(static_cast<int>(ScheduleColumn::Length), r.LengthText);
  }

  TableLayout t;
  t.Edges.push_back(0);
  // Each edge is the one before plus text width and padding on both sides: a first column with a
  // text 400 wide ends at 520. With the bar's edge there are kScheduleColumns + 1 edges, the
  // number DrawScheduleTable insists on.
  for (const double w : widths) t.Edges.push_back(t.Edges.back() + w + 2 * kCellPadding);
  t.Edges.push_back(t.Edges.back() + kBarColumnWidth);
  // The padding keeps the height above zero even when every text measures nothing, so the division
  // below is defined.
  t.RowHeight = textHeight + kRowPadding;
  t.Span = SpanOf(rows);
  const auto all = static_cast<int32_t>(rows.size());
  // One row height goes to the header: with rows 300 high and largest 3100, ten fit, which leaves
  // nine for tasks.
  const double fit = std::floor(largest / t.RowHeight) - 1;
  // Comparing as double first means that a huge fit is never cast to int32_t.
  t.Rows = fit >= all ? all : std::min(all, std::max(1, static_cast<int32_t>(fit)));
  return t;
}

void DrawScheduleTable(Surface& s, const std::vector<ScheduleRow>& rows, const TableLayout& t) {
  s.Clear();
  // A layout that was never planned has no edges; the surface is then left cleared.
  if (t.Edges.size() != kScheduleColumns + 1) return;
  const double width = t.Width();
  const double height = t.Height();
  s.FillColor = kTableBackground;
  // The background goes down before texts, bars and lines, which it would otherwise cover. It
  // starts below the header, which keeps the cleared surface.
  FillTwips(s, 0, t.RowHeight, width, height);

  s.ForeColor = kBlack;
  s.DrawWidth = 1;
  const auto cell = [&](ScheduleColumn column, double top, const std::string& text) {
    const auto c = static_cast<int>(column);
    const TextSize size = s.MeasureText(text);
    const double y = top + (t.RowHeight - size.Height) / 2;
    // Numbers end one padding before the column's right edge: with that edge at 3000 and a text
    // 400 wide, x is 2540.
    const double x = column == ScheduleColumn::Key ? t.Edges[c] + kCellPadding
                                                   : t.Edges[c + 1] - kCellPadding - size.Width;
    s.PrintText(static_cast<float>(x), static_cast<float>(y), text);
  };
  for (int c = 0; c < kScheduleTextColumns; ++c) {
    cell(static_cast<ScheduleColumn>(c), 0, kScheduleTitles[c]);
  }

  // Capped at the number of rows, so a FirstRow near the end does not read past them.
  const int32_t last = std::min<int32_t>(t.FirstRow + t.Rows, static_cast<int32_t>(rows.size()));
  const double barLeft = t.Edges[kScheduleTextColumns] + kCellPadding;
  const double barWidth = kBarColumnWidth - 2 * kCellPadding;
  for (int32_t i = t.FirstRow; i < last; ++i) {
    const ScheduleRow& r = rows[static_cast<std::size_t>(i)];
    // Counted from FirstRow, with one row height left for the header: row 12 with FirstRow 10
    // starts at three row heights.
    const double top = t.RowHeight * (i - t.FirstRow + 1);
    for (int c = 0; c < kScheduleTextColumns; ++c) {
      cell(static_cast<ScheduleColumn>(c), top, CellText(r, static_cast<ScheduleColumn>(c)));
    }
    if (const std::optional<BarExtent> bar = BarOf(r, t.Span)) {
      // The bar fills the middle half of the row, a quarter of the height free above and below.
      const double barTop = top + t.RowHeight / 4;
      const double barBottom = top + t.RowHeight * 3 / 4;
      s.FillColor = BarColour(r);
      FillTwips(s, barLeft + barWidth * bar->BarFrom, barTop, barLeft + barWidth * bar->BarTo,
                barBottom);
      // The float starts at the very twip where the bar ends, so FillTwips rounds both to the same
      // pixel.
      s.FillColor = kFloatColour;
      FillTwips(s, barLeft + barWidth * bar->BarTo, barTop, barLeft + barWidth * bar->FloatTo,
                barBottom);
    }
  }

  // The lines over it all: above and below the header and every row, and at the columns'
  // edges; the last ones half a pixel in, so that they stay inside the table.
  const double halfX = 0.5 / s.TwipsToPixelsX(1);
  // Half a pixel expressed in twips: at 1/15 pixel per twip this is 7.5.
  const double halfY = 0.5 / s.TwipsToPixelsY(1);
  s.ForeColor = kTableLines;
  const int32_t lines = last - t.FirstRow + 2;
  for (int32_t line = 0; line < lines; ++line) {
    const double y = line + 1 == lines ? height - halfY : t.RowHeight * line;
    s.DrawLine(0, static_cast<float>(y), static_cast<float>(width), static_cast<float>(y));
  }
  for (std::size_t c = 0; c < t.Edges.size(); ++c) {
    const double x = c + 1 == t.Edges.size() ? width - halfX : t.Edges[c];
    s.DrawLine(static_cast<float>(x), 0, static_cast<float>(x), static_cast<float>(height));
  }
  s.ForeColor = kBlack;
}

}  // namespace tarnel
