#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

// What the schedule's CSV file and the CSV importer agree on.

// True for a cell that a spreadsheet would run as a formula, or whose first character is the
// "'" that keeps it from doing so: one that starts with "=", "+", "-", "@", a tab, a carriage
// return or "'". Export Schedule writes such a cell with a "'" before it.
bool NeedsFormulaQuote(std::string_view cell);

// The cell as it was before Export Schedule put a "'" before it: a cell that starts with "'"
// and then a character NeedsFormulaQuote names loses the "'".
std::string_view WithoutFormulaQuote(std::string_view cell);

// The Predecessors cell of a task: the keys, ";" between them; a key that holds ";", ",", a
// double quote, or a blank at either end, or that is empty, in double quotes, its own double
// quotes doubled.
std::string PredecessorsCell(const std::vector<std::string>& keys);

// The keys of a Predecessors cell, as PredecessorsCell writes them or as a person types them:
// separated by ";" or ",", blanks around a key taken off unless it is in double quotes; empty
// keys outside quotes are passed over.
std::vector<std::string> PredecessorKeys(std::string_view cell);

}  // namespace tarnel
