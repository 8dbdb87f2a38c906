/*
 * Gathers the rows of the Schedule from the analysed web, sorts them by a chosen column and writes
 * them as CSV or tab-separated text. ScheduleRows reads NodeTable in its own order;
 * ScheduleRowOrder then sorts places rather than rows, and InScheduleOrder moves the rows into
 * those places. The writers keep the order of the rows they are given, so a caller that wants
 * sorted output sorts first. Times and critical marks come from the web, whose analysis must have
 * run before.
 */
#include "app/ScheduleRows.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "files/Csv.h"
#include "model/Numbers.h"

namespace tarnel {

namespace {

// How a text form writes its fields and lines.
struct TextForm {
  char Separator;
  std::string_view LineEnd;
  bool FileNumbers;  // lengths by the number rule instead of as shown
  // For a file: the Predecessors cell of each task, by its key, as the last column; keys and
  // that cell with the "'" that keeps a spreadsheet from running them as formulas.
  const std::unordered_map<std::string, std::string>* Predecessors = nullptr;
};

constexpr const char* kPredecessorsTitle = "Predecessors";

// The cell as a file holds it: with a "'" before a cell that a spreadsheet would run.
std::string Guarded(std::string cell) {
  // Applied before AppendField, so the mark ends up inside the double quotes when a cell needs
  // both.
  return NeedsFormulaQuote(cell) ? "'" + cell : cell;
}

bool NeedsQuotes(std::string_view field, char separator) {
  if (field.empty()) return false;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  return blank(field.front()) || blank(field.back()) ||
         field.find_first_of(std::string{separator} + "\"\r\n") != std::string_view::npos;
}

void AppendField(std::string& out, std::string_view field, char separator) {
  if (!NeedsQuotes(field, separator)) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string Text(const std::vector<ScheduleRow>& rows, const TextForm& form) {
  std::string out;
  // Only an estimate to spare regrowth; long keys simply make the string grow further.
  out.reserve(96 + 64 * rows.size());
  const auto line = [&](const auto& field, const std::string& last) {
    for (int c = 0; c < kScheduleTextColumns; ++c) {
      if (c > 0) out += form.Separator;
      // AppendField gets a view of the string that field returns, a temporary that lives until the
      // call is over.
      AppendField(out, field(static_cast<ScheduleColumn>(c)), form.Separator);
    }
    if (form.Predecessors) {
      out += form.Separator;
      AppendField(out, last, form.Separator);
    }
    out += form.LineEnd;
  };
  line([](ScheduleColumn c) { return std::string(kScheduleTitles[static_cast<int>(c)]); },
       kPredecessorsTitle);
  // Declared outside the loop because predecessors points to it for a task without an entry.
  const std::string none;
  for (const ScheduleRow& r : rows) {
    const std::string* predecessors = &none;
    if (form.Predecessors) {
      const auto found = form.Predecessors->find(r.Key);
      if (found != form.Predecessors->end()) predecessors = &found->second;
    }
    line(
        [&](ScheduleColumn c) -> std::string {
          switch (c) {
            case ScheduleColumn::Key:
              return form.Predecessors ? Guarded(r.Key) : r.Key;
            case ScheduleColumn::Length:
              // The file gets the number itself; the clipboard gets the text that the locale made
              // when the row was built.
              return form.FileNumbers ? FormatNumber(r.Length) : r.LengthText;
            default: {
              const std::optional<int16_t> time = TimeOf(r, c);
              return time ? std::to_string(*time) : std::string();
            }
          }
        },
        Guarded(*predecessors));
  }
  return out;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The run of digits at the start of s, without its leading zeros.
std::string_view DigitsAt(std::string_view s, std::size_t& length) {
  // length counts the whole run, zeros included, so that the caller can step past it: 007 gives
  // length 3 and the run 7. The last digit is kept even when it is a zero, so 000 gives 0.
  length = 0;
  while (length < s.size() && IsDigit(s[length])) ++length;
  std::string_view run = s.substr(0, length);
  while (run.size() > 1 && run.front() == '0') run.remove_prefix(1);
  return run;
}

// How two rows compare in a column: below 0 when a comes first in ascending order.
int Compare(const ScheduleRow& a, const ScheduleRow& b, ScheduleColumn column) {
  switch (column) {
    case ScheduleColumn::Key:
      // Gives 0 only for identical keys, since NaturalLess falls back on the bytes.
      return NaturalLess(a.Key, b.Key) ? -1 : NaturalLess(b.Key, a.Key) ? 1 : 0;
    case ScheduleColumn::Length:
      return a.Length < b.Length ? -1 : b.Length < a.Length ? 1 : 0;
    case ScheduleColumn::Bar:
      // Bars that start together are ordered by their ends: 3 to 5 comes before 3 to 8.
      if (const int c = Compare(a, b, ScheduleColumn::EarlyStart); c != 0) return c;
      return Compare(a, b, ScheduleColumn::EarlyFinish);
    default: {
      const std::optional<int16_t> x = TimeOf(a, column);
      const std::optional<int16_t> y = TimeOf(b, column);
      // A missing time counts as a tie here; ScheduleRowOrder has by then separated the rows with
      // times from those without.
      return x && y ? (*x < *y ? -1 : *y < *x ? 1 : 0) : 0;
    }
  }
}

// Whether the row has the value that the column sorts by; rows without it come last.
bool HasValue(const ScheduleRow& r, ScheduleColumn column) {
  switch (column) {
    case ScheduleColumn::Key:
    case ScheduleColumn::Length:
      return true;
    default:
      return r.Times.has_value();
  }
}

}  // namespace

bool OnCriticalPath(const Web& web, const Node& Nd) {
  // The arriving link decides for a node that has one; of the nodes without, only St is on the
  // path.
  if (const Link* in = web.InLink(Nd)) return web.Critical(*in);
  const NodePtr start = web.StartNode();
  return start.get() == &Nd;
}

std::vector<ScheduleRow> ScheduleRows(const Web& web, const NumberLocale& locale) {
  std::vector<ScheduleRow> rows;
  rows.reserve(static_cast<std::size_t>(web.NodeTable.Count()));
  web.NodeTable.ForEach([&](const NodePtr& n) {
    if (IsReservedKey(n->Key)) return;
    rows.push_back(ScheduleRow{n->Key, n->Length, locale.FormatLength(n->Length), web.Times(*n),
                               OnCriticalPath(web, *n)});
  });
  return rows;
}

std::vector<int32_t> ScheduleRowOrder(const std::vector<ScheduleRow>& rows,
                                      const ScheduleOrder& order) {
  // Entry k is the index of the row shown at place k. Early starts of 5, none and 2 give 2, 0, 1
  // ascending and 0, 2, 1 descending.
  std::vector<int32_t> places(rows.size());
  std::iota(places.begin(), places.end(), 0);
  if (!order.Column) return places;
  const ScheduleColumn column = *order.Column;
  std::stable_sort(places.begin(), places.end(), [&](int32_t i, int32_t j) {
    const ScheduleRow& a = rows[static_cast<std::size_t>(i)];
    const ScheduleRow& b = rows[static_cast<std::size_t>(j)];
    const bool x = HasValue(a, column);
    const bool y = HasValue(b, column);
    // Decided before Descending is looked at, which keeps rows without a value last in both
    // directions.
    if (x != y) return x;
    const int c = Compare(a, b, column);
    // Descending turns the comparison round instead of reversing the sorted list, so ties are
    // false both ways and the stable sort leaves them in table order.
    return order.Descending ? c > 0 : c < 0;
  });
  return places;
}

std::vector<ScheduleRow> InScheduleOrder(std::vector<ScheduleRow> rows,
                                         const ScheduleOrder& order) {
  if (!order.Column) return rows;
  std::vector<ScheduleRow> out;
  out.reserve(rows.size());
  // The sort is finished before the first row is moved out, and each place occurs once, so no row
  // is read after its move.
  for (const int32_t place : ScheduleRowOrder(rows, order)) {
    out.push_back(std::move(rows[static_cast<std::size_t>(place)]));
  }
  return out;
}

bool NaturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t na = 0;
      std::size_t nb = 0;
      const std::string_view x = DigitsAt(a.substr(i), na);
      const std::string_view y = DigitsAt(b.substr(j), nb);
      // With leading zeros gone, the longer run is the larger number: 2 comes before 10 because 1
      // digit is fewer than 2. Runs of equal length compare digit by digit, and as nothing is
      // converted to an integer, long runs cannot overflow.
      if (x.size() != y.size()) return x.size() < y.size();
      if (x != y) return x < y;
      // Steps over the full runs, zeros included, so a01b and a1c go on to compare b with c.
      i += na;
      j += nb;
      continue;
    }
    // Unsigned, so that bytes from 128 up sort after ASCII even where char is signed.
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[j]);
    if (x != y) return x < y;
    ++i;
    ++j;
  }
  // At least one key is used up here; the one with nothing left comes first, as in task before
  // task 2.
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  // Reached only when the keys differ in leading zeros at most; 01 then comes before 1.
  return a < b;
}

std::string ScheduleCsv(const std::vector<ScheduleRow>& rows, const Web& web) {
  // The keys of each task's predecessors, in LinkTable order.
  std::unordered_map<const Node*, std::vector<std::string>> keys;
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    if (!IsReservedKey(l->Nd1->Key) && !IsReservedKey(l->Nd2->Key)) {
      keys[l->Nd2.get()].push_back(l->Nd1->Key);
    }
  });
  std::unordered_map<std::string, std::string> cells;
  // The order in which this map is walked has no effect, because Text looks up the cell of each
  // row by key.
  for (const auto& [node, from] : keys) cells.emplace(node->Key, PredecessorsCell(from));
  TextForm form{',', "\r\n", true};
  form.Predecessors = &cells;
  return Text(rows, form);
}

std::string ScheduleTabText(const std::vector<ScheduleRow>& rows) {
  // Predecessors stays null, which drops the last column and leaves keys without the added mark.
  return Text(rows, TextForm{'\t', "\n", false});
}
}  // namespace tarnel
