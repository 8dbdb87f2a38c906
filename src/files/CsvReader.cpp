#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/Csv.h"
#include "files/Plan.h"
#include "model/Numbers.h"
#include "model/Text.h"

namespace tarnel {

namespace {

constexpr std::string_view kFormulaStarts = "=+-@\t\r";

bool Blank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view t) {
  while (!t.empty() && Blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && Blank(t.back())) t.remove_suffix(1);
  return t;
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The reason for refusing a text that is not UTF-8 or holds a NUL, or nullopt. Other control
// characters may stand in a cell; a key made of it holds U+FFFD in their place.
std::optional<std::string> CheckText(std::string_view text, Reporter& report) {
  std::size_t at = 0;
  while (at < text.size()) {
    report.Item(at, text.size());
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c >= 0x20 && c < 0x80) {
      ++at;
      continue;
    }
    if (c == 0) return "the file holds a NUL byte at line " + std::to_string(LineAt(text, at));
    std::size_t end = at + 1;
    while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) ++end;
    std::string_view run = text.substr(at, end - at);
    while (const std::optional<Unstorable> bad = FirstUnstorable(run)) {
      if (bad->Code.starts_with("byte") || run[bad->At] == '\xED') {
        const std::size_t where = static_cast<std::size_t>(run.data() - text.data()) + bad->At;
        return "the bytes at line " + std::to_string(LineAt(text, where)) + " are not valid UTF-8";
      }
      // A control character, U+FFFE or U+FFFF: one byte or three.
      run.remove_prefix(bad->At + (static_cast<unsigned char>(run[bad->At]) < 0x80 ? 1 : 3));
    }
    at = end;
  }
  return std::nullopt;
}

// A record of the file: its fields and the line it starts on.
struct Record {
  std::vector<std::string> Fields;
  long Line = 1;
};

// Splits RFC 4180 text into records: fields between separators, records ending at CR LF, LF or
// a lone CR; a field in double quotes may hold separators, line ends and doubled double quotes.
// A double quote inside a field that does not start with one is kept as it stands, and so are
// characters after a closing quote.
class Records {
 public:
  Records(std::string_view text, char separator) : text_(text), separator_(separator) {}

  // The next record into r; false at the end. A quoted field left open is refused.
  bool Next(Record& r, std::optional<std::string>& bad) {
    if (at_ >= text_.size()) return false;
    r.Fields.clear();
    r.Line = line_;
    std::string field;
    for (;;) {
      field.clear();
      if (at_ < text_.size() && text_[at_] == '"') {
        const long opened = line_;
        ++at_;
        for (;;) {
          const std::size_t quote = text_.find('"', at_);
          if (quote == std::string_view::npos) {
            bad = "the quoted field at line " + std::to_string(opened) + " has no closing quote";
            return false;
          }
          CountLines(at_, quote);
          field.append(text_.substr(at_, quote - at_));
          at_ = quote + 1;
          if (at_ < text_.size() && text_[at_] == '"') {
            field += '"';
            ++at_;
            continue;
          }
          break;
        }
      }
      // The rest of the field up to a separator or a line end.
      const std::size_t stop = text_.find_first_of(Stops(), at_);
      const std::size_t end = stop == std::string_view::npos ? text_.size() : stop;
      field.append(text_.substr(at_, end - at_));
      at_ = end;
      r.Fields.push_back(std::move(field));
      field = std::string();
      if (at_ < text_.size() && text_[at_] == separator_) {
        ++at_;
        continue;
      }
      // A line end, or the end of the text.
      if (at_ < text_.size()) {
        if (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ++at_;
        ++at_;
        ++line_;
      }
      return true;
    }
  }

  std::size_t At() const { return at_; }

 private:
  std::string_view Stops() const {
    return separator_ == ',' ? std::string_view(",\r\n") : std::string_view(";\r\n");
  }
  void CountLines(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (text_[i] == '\n' || (text_[i] == '\r' && (i + 1 == to || text_[i + 1] != '\n'))) {
        ++line_;
      }
    }
  }

  std::string_view text_;
  char separator_;
  std::size_t at_ = 0;
  long line_ = 1;
};

// Where the columns stand, as the first record names them; -1 for one it does not name.
struct Columns {
  int Key = -1;
  int Length = -1;
  int Predecessors = -1;
};

std::optional<Columns> ColumnsOf(const Record& header) {
  Columns c;
  for (std::size_t i = 0; i < header.Fields.size(); ++i) {
    const std::string_view name = TrimBlanks(WithoutFormulaQuote(header.Fields[i]));
    const int at = static_cast<int>(i);
    if (SameWord(name, "Key") && c.Key < 0) c.Key = at;
    if (SameWord(name, "Length") && c.Length < 0) c.Length = at;
    if (SameWord(name, "Predecessors") && c.Predecessors < 0) c.Predecessors = at;
  }
  if (c.Key < 0 || c.Length < 0) return std::nullopt;
  return c;
}

// The length in a cell: blank for 0, a number with "." (or, between ";" separators, with ","
// as the decimal separator, as spreadsheets write it there).
std::optional<float> LengthOf(std::string_view cell, char separator) {
  cell = TrimBlanks(WithoutFormulaQuote(cell));
  if (cell.empty()) return 0.0f;
  if (const std::optional<float> v = ParseNumber(cell)) return v;
  if (separator != ';') return std::nullopt;
  std::string comma(cell);
  const std::size_t at = comma.find(',');
  if (at == std::string::npos || comma.find(',', at + 1) != std::string::npos) return std::nullopt;
  comma[at] = '.';
  return ParseNumber(comma);
}

}  // namespace

bool NeedsFormulaQuote(std::string_view cell) {
  return !cell.empty() &&
         (kFormulaStarts.find(cell.front()) != std::string_view::npos || cell.front() == '\'');
}

std::string_view WithoutFormulaQuote(std::string_view cell) {
  if (cell.size() >= 2 && cell.front() == '\'' && NeedsFormulaQuote(cell.substr(1))) {
    cell.remove_prefix(1);
  }
  return cell;
}

std::string PredecessorsCell(const std::vector<std::string>& keys) {
  std::string cell;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) cell += ';';
    const std::string& k = keys[i];
    const bool quote = k.empty() || Blank(k.front()) || Blank(k.back()) ||
                       k.find_first_of(";,\"") != std::string::npos;
    if (!quote) {
      cell += k;
      continue;
    }
    cell += '"';
    for (const char c : k) {
      if (c == '"') cell += '"';
      cell += c;
    }
    cell += '"';
  }
  return cell;
}

std::vector<std::string> PredecessorKeys(std::string_view cell) {
  std::vector<std::string> keys;
  std::size_t at = 0;
  while (at <= cell.size()) {
    while (at < cell.size() && Blank(cell[at])) ++at;
    std::string key;
    bool quoted = false;
    if (at < cell.size() && cell[at] == '"') {
      quoted = true;
      ++at;
      while (at < cell.size()) {
        if (cell[at] == '"') {
          if (at + 1 < cell.size() && cell[at + 1] == '"') {
            key += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        key += cell[at++];
      }
    }
    const std::size_t stop = cell.find_first_of(";,", at);
    const std::size_t end = stop == std::string_view::npos ? cell.size() : stop;
    const std::string_view rest = TrimBlanks(cell.substr(at, end - at));
    if (quoted) {
      key += rest;
    } else {
      key = std::string(rest);
    }
    if (quoted || !key.empty()) keys.push_back(std::move(key));
    at = end + 1;
  }
  return keys;
}

std::optional<std::string> ReadCsvPlan(std::string_view text, Plan& plan, Reporter& report) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (auto bad = CheckText(text, report)) return bad;
  // The separator is the one under which the first line names the columns.
  char separator = 0;
  Columns columns;
  for (const char s : {',', ';'}) {
    Records records(text, s);
    Record header;
    std::optional<std::string> bad;
    if (!records.Next(header, bad)) continue;
    if (const std::optional<Columns> c = ColumnsOf(header)) {
      separator = s;
      columns = *c;
      break;
    }
  }
  if (separator == 0) return std::string();  // not a plan
  Records records(text, separator);
  Record r;
  std::optional<std::string> bad;
  records.Next(r, bad);
  // The predecessors of each task, as the file names them, till every task is known.
  std::vector<std::pair<int, std::vector<std::string>>> predecessors;
  std::unordered_map<std::string, int> places;  // the first task of each key as written
  const auto cell = [&](int column) -> std::string_view {
    return column >= 0 && static_cast<std::size_t>(column) < r.Fields.size()
               ? std::string_view(r.Fields[static_cast<std::size_t>(column)])
               : std::string_view();
  };
  while (records.Next(r, bad)) {
    report.At(static_cast<double>(records.At()) / static_cast<double>(text.size()) * 0.5);
    bool empty = true;
    for (const std::string& f : r.Fields) empty = empty && f.empty();
    if (empty) continue;  // a blank line
    PlanTask task;
    task.Name = std::string(WithoutFormulaQuote(cell(columns.Key)));
    task.Number = std::to_string(r.Line);
    const std::optional<float> length = LengthOf(cell(columns.Length), separator);
    if (!length) return "the Length at line " + std::to_string(r.Line) + " is not a number";
    task.Length = *length;
    const int place = static_cast<int>(plan.Tasks.size());
    places.emplace(task.Name, place);
    if (columns.Predecessors >= 0) {
      std::vector<std::string> keys =
          PredecessorKeys(WithoutFormulaQuote(cell(columns.Predecessors)));
      if (!keys.empty()) predecessors.emplace_back(place, std::move(keys));
    }
    plan.Tasks.push_back(std::move(task));
  }
  if (bad) return bad;
  for (const auto& [to, keys] : predecessors) {
    for (const std::string& k : keys) {
      const auto from = places.find(k);
      if (from == places.end()) {
        plan.Count(LeftOut::MissingTask);
      } else {
        plan.Links.emplace_back(from->second, to);
      }
    }
  }
  return std::nullopt;
}

}  // namespace tarnel
