#include <pugixml.hpp>

#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "files/Paths.h"
#include "files/Plan.h"
#include "files/ProjectFile.h"
#include "files/ReadText.h"
#include "model/Layout.h"
#include "model/Numbers.h"
#include "model/Text.h"
#include "model/Web.h"

namespace tarnel {

namespace {

// Where each phase of an import ends, as a part of the whole: after the bytes and the XML
// (XmlText::kReadingPhases; a CSV file's bytes count the same), reading the plan, filling the
// nodes, the links, the layout.
constexpr double kPlanEnd = 0.3;
constexpr double kNodesEnd = 0.45;
constexpr double kLinksEnd = 0.85;
constexpr double kLayoutEnd = 1.0;

constexpr const char* kNotAPlan =
    "the file is not MS Project XML, a GNOME Planner file or CSV with the columns Key and Length";

// The part of the plan's phase that the check of an XML document's references takes.
constexpr double kReferencesShare = 0.3;

// A link to or from a summary task makes at most this many links, and all such links together
// at most kMostCarriedLinks; beyond, it is left out.
constexpr std::size_t kMostLinksPerCarried = 1000;
constexpr std::size_t kMostCarriedLinks = 100000;
// The tasks that finding the first and last tasks of summary tasks may look at, in all.
constexpr std::size_t kMostSummaryWork = std::size_t{16} << 20;

// How many rounds of new keys may go to links whose keys clash.
constexpr int kClashRounds = 8;

// The texts of LeftOut, one and many.
constexpr std::pair<const char*, const char*> kLeftOutNames[kLeftOutKinds] = {
    {"summary task", "summary tasks"},
    {"start-to-start link", "start-to-start links"},
    {"finish-to-finish link", "finish-to-finish links"},
    {"start-to-finish link", "start-to-finish links"},
    {"lag", "lags"},
    {"link to or from a summary task", "links to or from summary tasks"},
    {"link to a task not in the file", "links to tasks not in the file"},
    {"link that would make a loop", "links that would make a loop"},
    {"link whose key another link holds", "links whose keys other links hold"},
    {"constraint", "constraints"},
    {"resource", "resources"},
};

}  // namespace

std::string LeftOutText(const LeftOutCounts& counts) {
  std::vector<std::string> parts;
  std::size_t total = 0;
  for (std::size_t k = 0; k < kLeftOutKinds; ++k) {
    if (counts[k] == 0) continue;
    total += counts[k];
    parts.push_back(std::to_string(counts[k]) + " " +
                    (counts[k] == 1 ? kLeftOutNames[k].first : kLeftOutNames[k].second));
  }
  if (parts.empty()) return "";
  std::string text = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) {
    text += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
  }
  return text + (total == 1 ? " was left out" : " were left out");
}

std::optional<double> DurationMinutes(std::string_view text, double minutesPerDay,
                                      double minutesPerWeek) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  bool negative = false;
  if (text.starts_with('-')) {
    negative = true;
    text.remove_prefix(1);
  }
  if (!text.starts_with('P') || text.size() < 2) return std::nullopt;
  text.remove_prefix(1);
  double minutes = 0;
  bool time = false, any = false;
  // The units in the order they may come: before "T", weeks and days; after, hours, minutes,
  // seconds. Each at most once.
  std::string_view units = "WD";
  while (!text.empty()) {
    if (text.front() == 'T') {
      if (time) return std::nullopt;
      time = true;
      units = "HMS";
      text.remove_prefix(1);
      if (text.empty()) return std::nullopt;
      continue;
    }
    std::size_t i = 0;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) ++i;
    if (i == 0 || i == text.size()) return std::nullopt;
    const std::optional<double> v = NumericTextValue(text.substr(0, i));
    const std::size_t unit = units.find(text[i]);
    if (!v || unit == std::string_view::npos) return std::nullopt;
    const char u = units[unit];
    units.remove_prefix(unit + 1);
    double scale = 1;
    if (u == 'W') scale = minutesPerWeek;
    if (u == 'D') scale = minutesPerDay;
    if (u == 'H') scale = 60;
    if (u == 'S') scale = 1.0 / 60;
    minutes += *v * scale;
    any = true;
    text.remove_prefix(i + 1);
  }
  if (!any || !std::isfinite(minutes)) return std::nullopt;
  return negative ? -minutes : minutes;
}

void FlattenOutline(std::vector<OutlineTask>& tasks, const std::vector<std::pair<int, int>>& links,
                    Plan& plan) {
  const std::size_t n = tasks.size();
  // A task's own tasks follow it up to the next task of its level or above: its range.
  std::vector<std::size_t> end(n, n);
  {
    std::vector<std::size_t> open;  // tasks whose range has not ended yet
    for (std::size_t i = 0; i < n; ++i) {
      while (!open.empty() && tasks[open.back()].Level >= tasks[i].Level) {
        end[open.back()] = i;
        open.pop_back();
      }
      if (!open.empty()) tasks[open.back()].Summary = true;
      open.push_back(i);
    }
  }
  std::vector<int> place(n, -1);  // in plan.Tasks
  for (std::size_t i = 0; i < n; ++i) {
    if (tasks[i].Summary) {
      plan.Count(LeftOut::SummaryTask);
      continue;
    }
    plan.Count(LeftOut::Constraint, tasks[i].Constraints);
    place[i] = static_cast<int>(plan.Tasks.size());
    plan.Tasks.push_back(std::move(tasks[i].Task));
  }
  // The links between tasks, to tell a summary's first and last tasks.
  std::vector<std::vector<int>> into(n), out(n);
  for (const auto& [a, b] : links) {
    if (place[a] >= 0 && place[b] >= 0) {
      into[b].push_back(a);
      out[a].push_back(b);
    }
  }
  std::size_t work = 0;
  // The tasks of summary s that no link from (or, for last, to) one of its tasks reaches.
  std::unordered_map<std::size_t, std::vector<int>> firsts, lasts;
  const auto ends = [&](std::size_t s, bool first) -> const std::vector<int>* {
    auto& memo = first ? firsts : lasts;
    if (const auto found = memo.find(s); found != memo.end()) return &found->second;
    if (work + (end[s] - s) > kMostSummaryWork) return nullptr;
    work += end[s] - s;
    std::vector<int>& found = memo[s];
    for (std::size_t t = s + 1; t < end[s]; ++t) {
      if (place[t] < 0) continue;
      const std::vector<int>& others = first ? into[t] : out[t];
      bool inside = false;
      for (const int o : others) {
        const auto k = static_cast<std::size_t>(o);
        work += 1;
        if (k > s && k < end[s]) inside = true;
      }
      if (!inside) found.push_back(static_cast<int>(t));
    }
    return &found;
  };
  std::size_t carried = 0;
  for (const auto& [a, b] : links) {
    if (place[a] >= 0 && place[b] >= 0) {
      plan.Links.emplace_back(place[a], place[b]);
      continue;
    }
    const std::vector<int> self[2] = {{a}, {b}};
    const std::vector<int>* from = place[a] >= 0 ? &self[0] : ends(a, false);
    const std::vector<int>* to = place[b] >= 0 ? &self[1] : ends(b, true);
    if (!from || !to || from->empty() || to->empty() ||
        from->size() * to->size() > kMostLinksPerCarried ||
        carried + from->size() * to->size() > kMostCarriedLinks) {
      plan.Count(LeftOut::SummaryLink);
      continue;
    }
    carried += from->size() * to->size();
    for (const int f : *from) {
      for (const int t : *to) plan.Links.emplace_back(place[f], place[t]);
    }
  }
}

namespace {

// ---- keys ----

constexpr std::string_view kHyphen = "\xE2\x80\x90";  // U+2010, for a dash that reserves a key

// The name as a key a web file can store and a task may have: characters a web file cannot
// hold become U+FFFD, a name too long is cut between characters, a dash that makes the key
// reserved ("St-" or "Fn-" at its start, "-St" or "-Fn" at its end) becomes U+2010, and an empty
// name becomes the number. "St" and "Fn" themselves stay, for MakeUnique to number.
std::string StorableKey(std::string_view name, const std::string& number) {
  std::string key;
  key.reserve(name.size());
  while (!name.empty()) {
    const std::optional<Unstorable> bad = FirstUnstorable(name);
    if (!bad) {
      key.append(name);
      break;
    }
    key.append(name.substr(0, bad->At));
    key.append("\xEF\xBF\xBD");
    // Past the character, or the one byte that is not UTF-8.
    std::size_t skip = 1;
    const auto lead = static_cast<unsigned char>(name[bad->At]);
    if (!bad->Code.starts_with("byte")) skip = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    name.remove_prefix(std::min(name.size(), bad->At + skip));
  }
  if (Utf16Length(key) > kMaxKeyLength) {
    // Cut between whole characters, within the limit.
    std::size_t units = 0, at = 0;
    while (at < key.size()) {
      const auto lead = static_cast<unsigned char>(key[at]);
      const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      const std::size_t count = bytes == 4 ? 2 : 1;
      if (units + count > kMaxKeyLength) break;
      units += count;
      at += bytes;
    }
    key.resize(at);
  }
  if (key.empty()) return number.empty() ? "1" : number;
  for (const char* reserved : {"St-", "Fn-"}) {
    if (key.starts_with(reserved)) key.replace(2, 1, kHyphen);
  }
  for (const char* reserved : {"-St", "-Fn"}) {
    if (key.ends_with(reserved)) key.replace(key.size() - 3, 1, kHyphen);
  }
  return key;
}

// Gives out keys that no other task holds: a key already given, or reserved, gets " (2)",
// " (3)" ... , the first that is free, within the longest key.
class KeyMaker {
 public:
  // names: every key the tasks would have, so that none is given twice.
  explicit KeyMaker(const std::vector<std::string>& keys) {
    for (const std::string& k : keys) wanted_.insert(k);
  }

  std::string Take(const std::string& key) {
    if (!IsReservedKey(key) && given_.insert(key).second) return key;
    return Numbered(key);
  }

  // Another key for a task that holds key.
  std::string Numbered(const std::string& key) {
    int& next = next_[key];
    if (next < 2) next = 2;
    for (;; ++next) {
      const std::string suffix = " (" + std::to_string(next) + ")";
      std::string base = key;
      while (!base.empty() && Utf16Length(base) + suffix.size() > kMaxKeyLength) {
        // Cut a whole character off the end.
        std::size_t at = base.size() - 1;
        while (at > 0 && (static_cast<unsigned char>(base[at]) & 0xC0) == 0x80) --at;
        base.resize(at);
      }
      std::string candidate = base + suffix;
      if (wanted_.count(candidate) || IsReservedTaskKey(candidate)) continue;
      if (given_.insert(candidate).second) {
        ++next;
        return candidate;
      }
    }
  }

 private:
  std::unordered_set<std::string> wanted_;  // the keys as the names would make them
  std::unordered_set<std::string> given_;
  std::unordered_map<std::string, int> next_;  // the next number to try for a key
};

// The keys of the plan's tasks: storable, unique, and such that no two links get one link key
// and no link the reverse key of another pair (AddLink would refuse them). A link whose key
// clashes gets its To task numbered anew, for a few rounds.
std::vector<std::string> MakeKeys(const Plan& plan) {
  std::vector<std::string> keys;
  keys.reserve(plan.Tasks.size());
  for (const PlanTask& t : plan.Tasks) keys.push_back(StorableKey(t.Name, t.Number));
  KeyMaker maker(keys);
  for (std::string& k : keys) k = maker.Take(k);
  // Link keys clash only through keys that hold a dash.
  bool dashes = false;
  for (const std::string& k : keys) dashes = dashes || k.find('-') != std::string::npos;
  for (int round = 0; dashes && round < kClashRounds; ++round) {
    std::unordered_map<std::string, std::pair<int, int>> held;
    held.reserve(plan.Links.size());
    for (const auto& link : plan.Links) held.emplace(LinkKey(keys[link.first], keys[link.second]), link);
    std::vector<int> renew;
    for (const auto& [a, b] : plan.Links) {
      const auto same = held.find(LinkKey(keys[a], keys[b]));
      const auto reverse = held.find(LinkKey(keys[b], keys[a]));
      const bool clash = same->second != std::make_pair(a, b) ||
                         (reverse != held.end() && reverse->second != std::make_pair(b, a) &&
                          reverse->second != std::make_pair(a, b));
      if (clash) renew.push_back(b);
    }
    if (renew.empty()) break;
    std::unordered_set<int> done;
    for (const int t : renew) {
      if (done.insert(t).second) keys[t] = maker.Numbered(keys[t]);
    }
  }
  return keys;
}

// ---- filling the web ----

void Fill(Plan& plan, Editor& ed, Reporter& report, ImportOutcome& out) {
  Web& web = ed.web();
  report.Phase(kNodesEnd);
  const std::vector<std::string> keys = MakeKeys(plan);
  std::vector<NodePtr> nodes;
  nodes.reserve(keys.size());
  double highest = web.NodeCounter;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    report.Item(i, keys.size());
    [[maybe_unused]] const std::optional<Refusal> no =
        ed.InsertNode(0, 0, keys[i], plan.Tasks[i].Length);
    assert(!no && "the keys are storable and unique");
    nodes.push_back(web.NodeTable.Item(keys[i]));
    if (const std::optional<double> v = NumericTextValue(keys[i]); v && *v > highest) highest = *v;
  }
  if (highest > web.NodeCounter) web.NodeCounter = ToInt16(highest).value_or(kMaxNodeCounter);

  report.Phase(kLinksEnd);
  // The same pair twice is one link.
  std::vector<std::pair<int, int>> links;
  {
    std::unordered_set<std::uint64_t> seen;
    seen.reserve(plan.Links.size());
    for (const auto& [a, b] : plan.Links) {
      const std::uint64_t pair = static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32 |
                                 static_cast<std::uint32_t>(b);
      if (seen.insert(pair).second) links.emplace_back(a, b);
    }
  }
  web.Order.Arrange(DepthFirstOrder(nodes, links));
  for (std::size_t i = 0; i < links.size(); ++i) {
    report.Item(i, links.size());
    const auto [a, b] = links[i];
    switch (ed.AddLink(nodes[a], nodes[b], LinkLengthOf(nodes[a]->Length))) {
      case LinkResult::Added:
      case LinkResult::MissingNode:
        break;
      case LinkResult::Reverse:
      case LinkResult::Loop:
        plan.Count(LeftOut::Loop);
        break;
      case LinkResult::Duplicate:
        plan.Count(LeftOut::KeyClash);
        break;
    }
  }

  report.Phase(kLayoutEnd);
  for (const Placement& p : ArrangeWeb(web)) ed.MoveNode(p.Nd, p.At.X, p.At.Y);
  report.At(1);
  out.Ok = true;
  out.LeftOut = LeftOutText(plan.Counts);
}

// ---- telling the format ----

ImportOutcome Refused(const std::string& name, const std::string& reason) {
  ImportOutcome out;
  out.Reason = "Cannot import " + name + ": " + reason;
  return out;
}

// True for bytes that begin as an XML document does, after a byte order mark and blanks: with
// "<", or with a UTF-16 or UTF-32 byte order mark.
bool LooksLikeXml(std::string_view bytes) {
  if (bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xFF\xFE") ||
      bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
    return true;
  }
  // UTF-16 or UTF-32 without a byte order mark: "<" next to zero bytes.
  if (bytes.size() >= 4 && (bytes.starts_with(std::string_view("\0<", 2)) ||
                            bytes.starts_with(std::string_view("<\0", 2)))) {
    return true;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && bytes[first] == '<';
}

ImportOutcome Import(std::string_view bytes, const std::string& name, Editor& ed,
                     Reporter& report) {
  if (bytes.size() > kMostReadBytes) return Refused(name, kTooLargeReason);
  Plan plan;
  if (LooksLikeXml(bytes)) {
    XmlText xml;
    if (auto bad = xml.Load(bytes, report, XmlText::kReadingPhases)) {
      return Refused(name, *bad);
    }
    report.Phase(kPlanEnd);
    if (auto bad = xml.CheckDocument(report, kReferencesShare)) return Refused(name, *bad);
    std::optional<std::string> bad;
    if (IsMsProjectRoot(xml.Root())) {
      bad = ReadMsProjectPlan(xml, plan, report);
    } else if (IsPlannerRoot(xml.Root())) {
      bad = ReadPlannerPlan(xml, plan, report);
    } else {
      bad = kNotAPlan;
    }
    if (bad) return Refused(name, *bad);
  } else {
    report.Phase(kPlanEnd);
    std::optional<std::string> bad = ReadCsvPlan(bytes, plan, report);
    if (bad) return Refused(name, bad->empty() ? kNotAPlan : *bad);
  }
  ImportOutcome out;
  Fill(plan, ed, report, out);
  return out;
}

// The reading of checked bytes into ed's web, as the guarded ways in call it.
auto Reading(Editor& ed) {
  return [&ed](std::string_view bytes, const std::string& name, Reporter& report) {
    return Import(bytes, name, ed, report);
  };
}

}  // namespace

ImportOutcome ImportPlanBytes(std::string_view bytes, const std::string& name, Editor& ed,
                              const Progress& progress) {
  return ReadBytesGuarded<ImportOutcome>(bytes, name, ed.web(), progress, Refused, Reading(ed));
}

ImportOutcome ImportPlan(const std::string& path, Editor& ed, const Progress& progress) {
  return ReadFileGuarded<ImportOutcome>(path, ed.web(), progress, Refused, Reading(ed));
}

}  // namespace tarnel
