#pragma once

#include <string>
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

// The rows as CSV (RFC 4180): UTF-8, a header row with the titles of the text columns, then a
// line per row in the same columns, every line ending in CR LF. Lengths by the number rule with
// "." whatever the locale, times in decimal digits, an empty field for a time the analysis did
// not give. A field that holds a comma, a double quote, a line break or a blank at either end
// is quoted, its double quotes doubled.
std::string ScheduleCsv(const std::vector<ScheduleRow>& rows);

// The rows as tab-separated text for the clipboard, as the table shows them: the header line,
// then a line per row, each ending in a line feed; lengths as shown, an empty field for a time
// the analysis did not give; quoted as in the CSV where a field holds a tab.
std::string ScheduleTabText(const std::vector<ScheduleRow>& rows);

}  // namespace tarnel
