#include "app/ScheduleRows.h"

#include <string_view>

#include "model/Numbers.h"

namespace tarnel {

namespace {

// How a text form writes its fields and lines.
struct TextForm {
  char Separator;
  std::string_view LineEnd;
  bool FileNumbers;  // lengths by the number rule instead of as shown
};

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
  out.reserve(96 + 64 * rows.size());
  const auto line = [&](const auto& field) {
    for (int c = 0; c < kScheduleTextColumns; ++c) {
      if (c > 0) out += form.Separator;
      AppendField(out, field(static_cast<ScheduleColumn>(c)), form.Separator);
    }
    out += form.LineEnd;
  };
  line([](ScheduleColumn c) { return std::string(kScheduleTitles[static_cast<int>(c)]); });
  for (const ScheduleRow& r : rows) {
    line([&](ScheduleColumn c) -> std::string {
      switch (c) {
        case ScheduleColumn::Key:
          return r.Key;
        case ScheduleColumn::Length:
          return form.FileNumbers ? FormatNumber(r.Length) : r.LengthText;
        default: {
          const std::optional<int16_t> time = TimeOf(r, c);
          return time ? std::to_string(*time) : std::string();
        }
      }
    });
  }
  return out;
}

}  // namespace

bool OnCriticalPath(const Web& web, const Node& Nd) {
  if (Nd.InLink) return Nd.InLink->Critical;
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

std::string ScheduleCsv(const std::vector<ScheduleRow>& rows) {
  return Text(rows, TextForm{',', "\r\n", true});
}

std::string ScheduleTabText(const std::vector<ScheduleRow>& rows) {
  return Text(rows, TextForm{'\t', "\n", false});
}
}  // namespace tarnel
