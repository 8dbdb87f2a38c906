#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/NumberLocale.h"
#include "display/SchedulePages.h"
#include "model/Node.h"
#include "model/Web.h"

namespace tarnel {

// The rows of the Schedule view and of the File menu's "Export Schedule...": what they show of
// the analysed web.

// True for a node that the critical path passes: "St", and every node whose longest path
// arrives along a critical link.
bool OnCriticalPath(const Web& web, const Node& Nd);

// A row for every task of NodeTable in its order, "St" and "Fn" left out: its key, its
// length (as locale writes it for the table), the times the analysis gave it (none for a task
// it did not reach) and whether it is on the critical path.
std::vector<ScheduleRow> ScheduleRows(const Web& web, const NumberLocale& locale);

// The order in which the Schedule's table shows its rows, and Print, Export Picture and Export
// Schedule give them: NodeTable's (no column), or by a column, ascending or descending. Stable,
// so rows that tie keep NodeTable's order; a time that the analysis did not give comes last in
// either direction; keys in the order people read them (NaturalLess); the bar by early start,
// then early finish.
struct ScheduleOrder {
  std::optional<ScheduleColumn> Column;
  bool Descending = false;
  friend bool operator==(const ScheduleOrder&, const ScheduleOrder&) = default;
};

// The places of the rows (indices into rows) in that order.
std::vector<int32_t> ScheduleRowOrder(const std::vector<ScheduleRow>& rows,
                                      const ScheduleOrder& order);
// The rows in that order.
std::vector<ScheduleRow> InScheduleOrder(std::vector<ScheduleRow> rows, const ScheduleOrder& order);

// Keys in the order people read them: runs of digits by their value ("2" before "10"), every
// other byte as it is; keys that tie so ("01" and "1") by their bytes.
bool NaturalLess(std::string_view a, std::string_view b);

// The rows as CSV (RFC 4180): UTF-8, a header row with the titles of the text columns and then
// "Predecessors", then a line per row in the same columns, every line ending in CR LF. Lengths
// by the number rule with "." whatever the locale, times in decimal digits, an empty field for
// a time the analysis did not give; the last field the keys of the task's predecessors in the
// web (PredecessorsCell). A key, and a Predecessors cell, that a spreadsheet would run as a
// formula has a "'" before it (NeedsFormulaQuote), which the CSV importer takes off. A field
// that holds a comma, a double quote, a line break or a blank at either end is quoted, its
// double quotes doubled.
std::string ScheduleCsv(const std::vector<ScheduleRow>& rows, const Web& web);

// The rows as tab-separated text for the clipboard, as the table shows them: the header line,
// then a line per row, each ending in a line feed; lengths as shown, an empty field for a time
// the analysis did not give; quoted as in the CSV where a field holds a tab.
std::string ScheduleTabText(const std::vector<ScheduleRow>& rows);

}  // namespace tarnel
