/*
 * Turns the analysed web into text: rows for the table, CSV for a file, tab-separated lines for
 * the clipboard and the tool-tip of a single node. ScheduleRows gathers what the writers need, so
 * they work on rows; ScheduleCsv goes back to the web just for the links that give the
 * predecessors. Both writers go through Text, and a TextForm carries the differences between them.
 * Times and critical marks are read as the analysis left them, so it has to run before rows or
 * tips are made.
 */
#include "app/Schedule.h"

#include <string_view>
#include <unordered_map>

#include "files/Csv.h"
#include "model/Numbers.h"

namespace tarnel {

namespace {

constexpr const char* kOnCriticalPath = "On the critical path";
constexpr const char* kOnAnotherLongestPath = "Critical: on another longest path";
constexpr const char* kNotCritical = "Not critical";
constexpr const char* kNotReached = "Not reached from St";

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
  return NeedsFormulaQuote(cell) ? "'" + cell : cell;
}

bool NeedsQuotes(std::string_view field, char separator) {
  if (field.empty()) return false;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  // front and back need at least one character, hence the return above. The separator is special
  // only in its own form: a,b is quoted in the CSV and stays bare in the tab text.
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
    // A double quote inside a quoted field is written twice: 5" pipe comes out as "5"" pipe".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string Text(const std::vector<ScheduleRow>& rows, const TextForm& form) {
  std::string out;
  out.reserve(96 + 64 * rows.size());
  // field is asked for columns 0 up to kScheduleTextColumns, so the values of ScheduleColumn must
  // keep the order of kScheduleTitles; last is ignored when the form has no Predecessors.
  const auto line = [&](const auto& field, const std::string& last) {
    for (int c = 0; c < kScheduleTextColumns; ++c) {
      if (c > 0) out += form.Separator;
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
  const std::string none;
  for (const ScheduleRow& r : rows) {
    // A task without an entry in the map still gets an empty last field, so its line has as many
    // fields as the header.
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
              return form.FileNumbers ? FormatNumber(r.Length) : r.LengthText;
            default: {
              // A time of 0 is written as 0; only a missing time leaves the field empty.
              const std::optional<int16_t> time = TimeOf(r, c);
              return time ? std::to_string(*time) : std::string();
            }
          }
        },
        Guarded(*predecessors));
  }
  return out;
}

}  // namespace

bool OnCriticalPath(const Web& web, const Node& Nd) {
  if (Nd.InLink) return Nd.InLink->Critical;
  // Without an arriving link only St counts, compared by address; a node that the analysis did not
  // reach gives false.
  const NodePtr start = web.StartNode();
  return start.get() == &Nd;
}

std::vector<ScheduleRow> ScheduleRows(const Web& web, const NumberLocale& locale) {
  std::vector<ScheduleRow> rows;
  rows.reserve(static_cast<std::size_t>(web.NodeTable.Count()));
  web.NodeTable.ForEach([&](const NodePtr& n) {
    if (IsReservedKey(n->Key)) return;
    rows.push_back(ScheduleRow{n->Key, n->Length, locale.FormatLength(n->Length), n->Times,
                               OnCriticalPath(web, *n)});
  });
  return rows;
}

std::string ScheduleCsv(const std::vector<ScheduleRow>& rows, const Web& web) {
  // The keys of each task's predecessors, in LinkTable order.
  std::unordered_map<const Node*, std::vector<std::string>> keys;
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    // Links that touch St or Fn are skipped, so a task that follows only St has an empty
    // Predecessors field.
    if (!IsReservedKey(l->Nd1->Key) && !IsReservedKey(l->Nd2->Key)) {
      keys[l->Nd2.get()].push_back(l->Nd1->Key);
    }
  });
  std::unordered_map<std::string, std::string> cells;
  for (const auto& [node, from] : keys) cells.emplace(node->Key, PredecessorsCell(from));
  TextForm form{',', "\r\n", true};
  // Text reads cells through this pointer, so the map must live until Text returns.
  form.Predecessors = &cells;
  return Text(rows, form);
}

std::string ScheduleTabText(const std::vector<ScheduleRow>& rows) {
  return Text(rows, TextForm{'\t', "\n", false});
}

std::string NodeTip(const Web& web, const Node& Nd) {
  std::string tip = Nd.Key;
  if (!Nd.Times) return tip + "\n" + kNotReached;
  const ScheduleRow row{Nd.Key, Nd.Length, {}, Nd.Times, false};
  // Steps through consecutive enum values; a column inserted between EarlyStart and FreeFloat
  // would appear in the tip too.
  for (int c = static_cast<int>(ScheduleColumn::EarlyStart);
       c <= static_cast<int>(ScheduleColumn::FreeFloat); ++c) {
    tip += std::string("\n") + kScheduleTitles[c] + ": " +
           CellText(row, static_cast<ScheduleColumn>(c));
  }
  tip += '\n';
  if (OnCriticalPath(web, Nd)) {
    tip += kOnCriticalPath;
  } else if (Nd.Times->TotalFloat == 0) {
    tip += kOnAnotherLongestPath;
  } else {
    tip += kNotCritical;
  }
  return tip;
}

}  // namespace tarnel
