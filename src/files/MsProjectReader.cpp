/*
 * Reads an MS Project XML document into a Plan. Reader first takes the lengths of the working day
 * and week from the root's children, because the task durations are converted with them, then
 * walks the tasks and counts the resources, and resolves the links last. Each step hands back
 * nullopt to go on or the reason for refusing the file, which is passed straight up. Tasks, UIDs
 * and raw links gather in the Reader and reach the plan through FlattenOutline at the end, while
 * the counts of what is left out go into it along the way.
 */
#include <pugixml.hpp>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/Plan.h"
#include "model/Numbers.h"

namespace tarnel {

namespace {

// 480 minutes are 8 hours, and the 2400 below are five such days; a file that gives its own values
// replaces them.
constexpr double kDefaultMinutesPerDay = 480;
constexpr double kDefaultMinutesPerWeek = 2400;

// The element names of an MS Project file as it writes them: with the root's prefix, if it
// has one.
class Names {
 public:
  explicit Names(pugi::xml_node root) {
    const char* colon = std::strchr(root.name(), ':');
    // For "p:Project" the colon stands at offset 1, so two characters, "p:", are kept. Without a
    // colon the prefix stays empty.
    if (colon) prefix_.assign(root.name(), static_cast<std::size_t>(colon - root.name() + 1));
  }
  // True when e is the element of this local name.
  bool Is(pugi::xml_node e, std::string_view local) const {
    const std::string_view name = e.name();
    // The size test keeps prefix and local name from overlapping or leaving text between them:
    // with "p:" and "UID" only the five characters "p:UID" pass.
    return name.size() == prefix_.size() + local.size() && name.starts_with(prefix_) &&
           name.ends_with(local);
  }

 private:
  std::string prefix_;  // "p:" or ""
};

// The result is a view into the same text, not a copy; a text of nothing but blanks becomes empty.
std::string_view Trimmed(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\n')) {
    t.remove_prefix(1);
  }
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\n')) t.remove_suffix(1);
  return t;
}

// Any other text, an empty one included, counts as false and is no reason to refuse the file.
bool IsTrue(std::string_view t) {
  t = Trimmed(t);
  return t == "1" || t == "true";
}

// The task's link to a predecessor as the file gives it.
struct RawLink {
  // Stays empty when the link names no predecessor; empty UIDs are not stored in uids_, so such a
  // link is counted as MissingTask.
  std::string_view PredecessorUid;
  int Type = 1;  // 0 finish-to-finish, 1 finish-to-start, 2 start-to-finish, 3 start-to-start
  // Just whether the lag is other than zero, since its length is not carried into the plan.
  bool Lag = false;
};

// Serves one document and one call of Read: the gathered tasks and links are not cleared
// afterwards.
class Reader {
 public:
  Reader(XmlText& xml, Plan& plan, Reporter& report)
      : xml_(xml), plan_(plan), report_(report), names_(xml.Root()) {}

  std::optional<std::string> Read() {
    const pugi::xml_node root = xml_.Root();
    // A pass of its own, so that both lengths are known before a Duration is converted, wherever
    // they stand among the root's children.
    for (pugi::xml_node e = root.first_child(); e; e = e.next_sibling()) {
      if (e.type() != pugi::node_element) continue;
      if (names_.Is(e, "MinutesPerDay")) {
        if (auto bad = Minutes(e, minutesPerDay_)) return bad;
      } else if (names_.Is(e, "MinutesPerWeek")) {
        if (auto bad = Minutes(e, minutesPerWeek_)) return bad;
      }
    }
    const double from = xml_.CheckedShare(0.3);
    for (pugi::xml_node e = root.first_child(); e; e = e.next_sibling()) {
      if (names_.Is(e, "Tasks")) {
        for (pugi::xml_node t = e.first_child(); t; t = t.next_sibling()) {
          if (!names_.Is(t, "Task")) continue;
          // The tasks fill what the check left of the progress: with from at 0.3, a part of 0.5
          // reports 0.3 + 0.7 * 0.5 = 0.65.
          report_.At(from + (1 - from) * xml_.PartAt(t));
          if (auto bad = ReadTask(t)) return bad;
        }
      } else if (names_.Is(e, "Resources")) {
        for (pugi::xml_node r = e.first_child(); r; r = r.next_sibling()) {
          if (names_.Is(r, "Resource") && !IsPlaceholderResource(r)) plan_.Count(LeftOut::Resource);
        }
      }
    }
    // Waits until all tasks are in, because a link may name a task further down the file.
    return Links();
  }

 private:
  std::optional<std::string> Minutes(pugi::xml_node e, double& out) {
    const std::optional<double> v = NumericTextValue(xml_.TextOf(e));
    // Written as !(*v > 0) so that a NaN fails too. Zero must not pass, as task lengths are
    // divided by the minutes per day.
    if (!v || !(*v > 0) || *v > 1e9) {
      return std::string("the ") + e.name() + " is not a number of minutes" + xml_.AtLine(e);
    }
    out = *v;
    return std::nullopt;
  }

  // MS Project keeps a resource of UID 0 that stands for no resource.
  bool IsPlaceholderResource(pugi::xml_node r) {
    for (pugi::xml_node k = r.first_child(); k; k = k.next_sibling()) {
      if (names_.Is(k, "UID")) return Trimmed(xml_.TextOf(k)) == "0";
    }
    // A resource without a UID is taken for a real one and counted.
    return false;
  }

  // Gathers the children in whatever order they come and judges the task after the loop, since
  // IsNull or OutlineLevel may follow the other fields. A malformed field therefore refuses the
  // file even in a blank row.
  std::optional<std::string> ReadTask(pugi::xml_node t) {
    OutlineTask task;
    std::string_view uid, id, name;
    bool milestone = false, blank = false;
    std::optional<double> minutes;
    std::vector<RawLink> links;
    for (pugi::xml_node k = t.first_child(); k; k = k.next_sibling()) {
      if (k.type() != pugi::node_element) continue;
      if (names_.Is(k, "UID")) {
        uid = Trimmed(xml_.TextOf(k));
      } else if (names_.Is(k, "ID")) {
        id = Trimmed(xml_.TextOf(k));
      } else if (names_.Is(k, "Name")) {
        name = xml_.TextOf(k);
      } else if (names_.Is(k, "IsNull")) {
        blank = IsTrue(xml_.TextOf(k));
      } else if (names_.Is(k, "OutlineLevel")) {
        const std::optional<double> v = NumericTextValue(xml_.TextOf(k));
        // The bounds are tested before the cast, because converting a double outside int's range
        // is undefined. The last test refuses fractions: 2.5 becomes 2 and differs.
        if (!v || *v < 0 || *v > 1e6 || *v != static_cast<int>(*v)) {
          return "the OutlineLevel of a Task is not a whole number" + xml_.AtLine(k);
        }
        // A task without this element keeps level 1, so only a written 0 marks the project's
        // summary task.
        task.Level = static_cast<int>(*v);
      } else if (names_.Is(k, "Summary")) {
        task.Summary = IsTrue(xml_.TextOf(k));
      } else if (names_.Is(k, "Milestone")) {
        milestone = IsTrue(xml_.TextOf(k));
      } else if (names_.Is(k, "Duration")) {
        minutes = DurationMinutes(xml_.TextOf(k), minutesPerDay_, minutesPerWeek_);
        if (!minutes) return "the Duration of a Task is not a length of time" + xml_.AtLine(k);
      } else if (names_.Is(k, "ConstraintType")) {
        const std::string_view type = Trimmed(xml_.TextOf(k));
        if (!type.empty() && type != "0") task.Constraints = 1;  // 0: as soon as possible
      } else if (names_.Is(k, "PredecessorLink")) {
        RawLink link;
        if (auto bad = ReadLink(k, link)) return bad;
        links.push_back(link);
      }
    }
    // A blank row of the task list, and the project's own summary task, are not tasks.
    if (blank || task.Level == 0) return std::nullopt;
    task.Task.Name = std::string(name);
    task.Task.Number = std::string(id.empty() ? uid : id);
    // A milestone has length 0 whatever its Duration says, and a task without a Duration gets 0 as
    // well. 960 minutes at 480 a day make 2 days.
    task.Task.Length = milestone ? 0 : static_cast<float>(minutes.value_or(0) / minutesPerDay_);
    if (!std::isfinite(task.Task.Length)) return "the Duration of a Task is too long" + xml_.AtLine(t);
    // The index the task will have in tasks_, so it must be taken before the push_back below.
    const int place = static_cast<int>(tasks_.size());
    // emplace leaves an earlier entry alone, so with a repeated UID the links go to the first task
    // that has it.
    if (!uid.empty()) uids_.emplace(uid, place);
    for (const RawLink& l : links) raw_.push_back({place, l});
    tasks_.push_back(std::move(task));
    return std::nullopt;
  }

  std::optional<std::string> ReadLink(pugi::xml_node e, RawLink& link) {
    for (pugi::xml_node k = e.first_child(); k; k = k.next_sibling()) {
      if (k.type() != pugi::node_element) continue;
      if (names_.Is(k, "PredecessorUID")) {
        link.PredecessorUid = Trimmed(xml_.TextOf(k));
      } else if (names_.Is(k, "Type")) {
        const std::string_view type = Trimmed(xml_.TextOf(k));
        if (type.size() != 1 || type[0] < '0' || type[0] > '3') {
          return "the Type of a PredecessorLink is not 0, 1, 2 or 3" + xml_.AtLine(k);
        }
        link.Type = type[0] - '0';
      } else if (names_.Is(k, "LinkLag")) {
        const std::optional<double> v = NumericTextValue(xml_.TextOf(k));
        if (!v) return "the LinkLag of a PredecessorLink is not a number" + xml_.AtLine(k);
        link.Lag = *v != 0;
      }
    }
    return std::nullopt;
  }

  // The links between the tasks read, those of other types and lags counted.
  std::optional<std::string> Links() {
    std::vector<std::pair<int, int>> links;
    for (const auto& [to, l] : raw_) {
      const auto from = uids_.find(l.PredecessorUid);
      if (from == uids_.end()) {
        plan_.Count(LeftOut::MissingTask);
        continue;
      }
      // The continue statements act on the for loop and drop the link; only type 1 gets past the
      // switch.
      switch (l.Type) {
        case 0:
          plan_.Count(LeftOut::FinishToFinish);
          continue;
        case 2:
          plan_.Count(LeftOut::StartToFinish);
          continue;
        case 3:
          plan_.Count(LeftOut::StartToStart);
          continue;
        default:
          break;
      }
      // A link with a lag is kept as a plain finish-to-start link, and the lag is counted as left
      // out.
      if (l.Lag) plan_.Count(LeftOut::Lag);
      links.emplace_back(from->second, to);
    }
    FlattenOutline(tasks_, links, plan_);
    return std::nullopt;
  }

  XmlText& xml_;
  Plan& plan_;
  Reporter& report_;
  Names names_;
  double minutesPerDay_ = kDefaultMinutesPerDay;
  double minutesPerWeek_ = kDefaultMinutesPerWeek;
  std::vector<OutlineTask> tasks_;
  // The keys are views, so the text they point into must stay in place until Links has run.
  std::unordered_map<std::string_view, int> uids_;  // the first task of each UID
  std::vector<std::pair<int, RawLink>> raw_;         // each task's links to its predecessors
};

}  // namespace

bool IsMsProjectRoot(pugi::xml_node root) {
  const std::string_view name = root.name();
  const std::size_t colon = name.find(':');
  const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
  if (local != "Project") return false;
  // The root's prefix decides which declaration counts: "p:Project" is checked against "xmlns:p",
  // plain "Project" against "xmlns". A missing attribute gives an empty value and so does not
  // match.
  const std::string attribute =
      colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(name.substr(0, colon));
  return std::strcmp(root.attribute(attribute.c_str()).value(), kMsProjectNamespace) == 0;
}

std::optional<std::string> ReadMsProjectPlan(XmlText& xml, Plan& plan, Reporter& report) {
  return Reader(xml, plan, report).Read();
}

}  // namespace tarnel
