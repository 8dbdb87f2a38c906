#pragma once

#include <string>
#include <vector>

#include "app/NumberLocale.h"
#include "display/Schedule.h"
#include "model/Node.h"
#include "model/Web.h"

namespace tarnel {

// The Schedule view, the File menu's "Export Schedule..." and the critical path view's
// tool-tips: what they show of the analysed web.

// True for a node that the critical path passes: "St", and every node whose longest path
// arrives along a critical link.
bool OnCriticalPath(const Web& web, const Node& Nd);

// A row for every task of NodeTable in its order, "St" and "Fn" left out: its key, its
// length (as locale writes it for the table), the times the analysis gave it (none for a task
// it did not reach) and whether it is on the critical path.
std::vector<ScheduleRow> ScheduleRows(const Web& web, const NumberLocale& locale);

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

// The tool-tip of a node in the critical path view: its key, its six times one a line, and
// whether it is on the critical path, on another longest path (critical, with a total float of
// 0, but not the path the tree marks) or not critical; for a node the analysis did not reach,
// its key and that.
std::string NodeTip(const Web& web, const Node& Nd);

}  // namespace tarnel
