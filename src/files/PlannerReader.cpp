/*
 * Reads a GNOME Planner document into a Plan. Reader takes the working day's length from the
 * project's calendar, then reads the nested tasks into a flat list in outline order, and resolves
 * the predecessors once every id is known. Both nested structures, calendars and tasks, are walked
 * with a stack of their own instead of recursion, so deep nesting does not use up the call stack.
 * A returned string is the reason for refusing the file and ends the reading; FlattenOutline
 * builds the plan from the gathered tasks and links.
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

constexpr double kDefaultDaySeconds = 8 * 3600;
// The day type that a Planner calendar's working days have.
constexpr std::string_view kWorkingDayType = "0";

bool Named(pugi::xml_node e, const char* name) {
  return e.type() == pugi::node_element && std::strcmp(e.name(), name) == 0;
}

// A time of day as a Planner calendar writes it, "0800", in minutes; nullopt for another text.
std::optional<int> ClockMinutes(std::string_view t) {
  if (t.size() != 4) return std::nullopt;
  for (const char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const int hours = (t[0] - '0') * 10 + (t[1] - '0'), minutes = (t[2] - '0') * 10 + (t[3] - '0');
  // "0830" gives 510. "2400" passes as the end of the day, 1440 minutes, while "2401" is refused.
  if (minutes > 59 || hours * 60 + minutes > 24 * 60) return std::nullopt;
  return hours * 60 + minutes;
}

// Meant for one Read of one document, as the gathered tasks and links are not cleared.
class Reader {
 public:
  Reader(XmlText& xml, Plan& plan, Reporter& report) : xml_(xml), plan_(plan), report_(report) {}

  std::optional<std::string> Read() {
    const pugi::xml_node root = xml_.Root();
    pugi::xml_node tasks;
    for (pugi::xml_node e = root.first_child(); e; e = e.next_sibling()) {
      if (Named(e, "calendars")) {
        if (auto bad = DayLength(e, xml_.ValueOf(root.attribute("calendar")))) return bad;
      } else if (Named(e, "tasks")) {
        // Only remembered here: the calendars may come later in the file, and daySeconds_ must be
        // set before a task's length is divided by it.
        tasks = e;
      } else if (Named(e, "resources")) {
        for (pugi::xml_node r = e.first_child(); r; r = r.next_sibling()) {
          if (Named(r, "resource")) plan_.Count(LeftOut::Resource);
        }
      }
    }
    if (tasks) {
      if (auto bad = ReadTasks(tasks)) return bad;
    }
    return Links();
  }

 private:
  // The length of the project calendar's working day, from the intervals of its working day
  // type (or those of the calendar it is part of); 8 hours when it has none.
  std::optional<std::string> DayLength(pugi::xml_node calendars, std::string_view id) {
    // Calendars nest: find the project's, walking without recursion.
    std::vector<pugi::xml_node> path;
    for (pugi::xml_node c = calendars.first_child(); c; c = c.next_sibling()) {
      if (Named(c, "calendar")) path.push_back(c);
    }
    // Maps a nested calendar to the one around it. The key is the address of pugixml's own node,
    // which is the same for every handle to that node.
    std::unordered_map<const void*, pugi::xml_node> parent;
    pugi::xml_node found;
    // Without a calendar id on the project nothing is searched, found stays null and the default
    // day remains.
    while (!path.empty() && !id.empty()) {
      const pugi::xml_node c = path.back();
      path.pop_back();
      if (xml_.ValueOf(c.attribute("id")) == id) {
        found = c;
        break;
      }
      for (pugi::xml_node k = c.first_child(); k; k = k.next_sibling()) {
        if (Named(k, "calendar")) {
          parent[k.internal_object()] = c;
          path.push_back(k);
        }
      }
    }
    // Climbs from the project's calendar outwards until one gives a working time above zero.
    for (pugi::xml_node c = found; c;) {
      std::optional<int> minutes;
      for (pugi::xml_node o = c.child("overridden-day-types").first_child(); o;
           o = o.next_sibling()) {
        if (!Named(o, "overridden-day-type") || xml_.ValueOf(o.attribute("id")) != kWorkingDayType) {
          continue;
        }
        // Goes from empty to 0 once the working day type is found, then adds up its intervals:
        // 0800 to 1200 and 1300 to 1700 make 240 + 240 = 480 minutes, or 28800 seconds.
        minutes = 0;
        for (pugi::xml_node i = o.first_child(); i; i = i.next_sibling()) {
          if (!Named(i, "interval")) continue;
          const std::optional<int> start = ClockMinutes(xml_.ValueOf(i.attribute("start")));
          const std::optional<int> end = ClockMinutes(xml_.ValueOf(i.attribute("end")));
          if (!start || !end || *end < *start) {
            return "an interval of a calendar is not two times of day" + xml_.AtLine(i);
          }
          *minutes += *end - *start;
        }
      }
      // A working day type without any time in it is passed over like a missing one, which also
      // keeps daySeconds_ above zero for the division in ReadTask.
      if (minutes && *minutes > 0) {
        daySeconds_ = *minutes * 60.0;
        return std::nullopt;
      }
      const auto up = parent.find(c.internal_object());
      // A top-level calendar has no entry in parent; the null node ends the loop and leaves the 8
      // hours.
      c = up == parent.end() ? pugi::xml_node() : up->second;
    }
    return std::nullopt;
  }

  // The tasks in outline order, each summary task before the tasks it holds.
  std::optional<std::string> ReadTasks(pugi::xml_node tasks) {
    const double from = xml_.CheckedShare(0.3);
    std::vector<std::pair<pugi::xml_node, int>> path;  // a task still to read and its level
    std::vector<pugi::xml_node> children;
    const auto push = [&](pugi::xml_node parent, int level) {
      children.clear();
      for (pugi::xml_node k = parent.first_child(); k; k = k.next_sibling()) {
        if (Named(k, "task")) children.push_back(k);
      }
      // Pushed in reverse, so that the first child is on top and is read first. With A holding A1,
      // followed by B, the stack starts as B, A; A is popped, A1 goes on top of B, and the order
      // read is A, A1, B.
      for (auto k = children.rbegin(); k != children.rend(); ++k) path.emplace_back(*k, level);
    };
    push(tasks, 1);
    while (!path.empty()) {
      // A copy and not a reference, because pop_back destroys the entry.
      const auto [t, level] = path.back();
      path.pop_back();
      report_.At(from + (1 - from) * xml_.PartAt(t));
      if (auto bad = ReadTask(t, level)) return bad;
      // Comes after ReadTask, so a summary task gets its place before the tasks it holds, which
      // are one level deeper.
      push(t, level + 1);
    }
    return std::nullopt;
  }

  // Leaves out untouched when the attribute is not a number, and names the attribute in the
  // reason.
  std::optional<std::string> Seconds(pugi::xml_node t, const char* name, double& out) {
    const std::optional<double> v = NumericTextValue(xml_.ValueOf(t.attribute(name)));
    if (!v) return std::string("the ") + name + " of a task is not a number" + xml_.AtLine(t);
    out = *v;
    return std::nullopt;
  }

  std::optional<std::string> ReadTask(pugi::xml_node t, int level) {
    OutlineTask task;
    task.Level = level;
    task.Task.Name = std::string(xml_.ValueOf(t.attribute("name")));
    const std::string_view id = xml_.ValueOf(t.attribute("id"));
    task.Task.Number = std::string(id);
    // Stays 0 when the task has neither a duration nor work.
    double seconds = 0;
    // The task's length in working time: its duration where the file gives one, else its work.
    if (t.attribute("duration")) {
      if (auto bad = Seconds(t, "duration", seconds)) return bad;
    } else if (t.attribute("work")) {
      if (auto bad = Seconds(t, "work", seconds)) return bad;
    }
    const bool milestone = xml_.ValueOf(t.attribute("type")) == "milestone";
    // 57600 seconds at 28800 a day make 2 days; a milestone gets 0 whatever its duration.
    task.Task.Length = milestone ? 0 : static_cast<float>(seconds / daySeconds_);
    if (!std::isfinite(task.Task.Length)) return "the length of a task is too long" + xml_.AtLine(t);
    // The task's index in tasks_, valid because the push_back comes at the end of this method.
    const int place = static_cast<int>(tasks_.size());
    // With a repeated id the first task keeps the entry. Empty ids are not stored, so a
    // predecessor without an id finds no task.
    if (!id.empty()) ids_.emplace(id, place);
    for (pugi::xml_node k = t.first_child(); k; k = k.next_sibling()) {
      if (Named(k, "constraint")) ++task.Constraints;
      if (!Named(k, "predecessors")) continue;
      for (pugi::xml_node p = k.first_child(); p; p = p.next_sibling()) {
        // Keeps the element itself for Links, since the task it names may not have been read yet.
        if (Named(p, "predecessor")) raw_.emplace_back(place, p);
      }
    }
    tasks_.push_back(std::move(task));
    return std::nullopt;
  }

  std::optional<std::string> Links() {
    std::vector<std::pair<int, int>> links;
    for (const auto& [to, p] : raw_) {
      const std::string_view type = xml_.ValueOf(p.attribute("type"));
      double lag = 0;
      if (p.attribute("lag")) {
        const std::optional<double> v = NumericTextValue(xml_.ValueOf(p.attribute("lag")));
        // Tested before the predecessor is looked up, so a malformed lag refuses the file even
        // where the link would be left out. An unknown type does so only when the predecessor
        // exists.
        if (!v) return "the lag of a predecessor is not a number" + xml_.AtLine(p);
        lag = *v;
      }
      const auto from = ids_.find(xml_.ValueOf(p.attribute("predecessor-id")));
      if (from == ids_.end()) {
        plan_.Count(LeftOut::MissingTask);
      } else if (type == "SS") {
        plan_.Count(LeftOut::StartToStart);
      } else if (type == "FF") {
        plan_.Count(LeftOut::FinishToFinish);
      } else if (type == "SF") {
        plan_.Count(LeftOut::StartToFinish);
      } else if (type.empty() || type == "FS") {
        // The lag is counted as left out, but the link itself stays, from the predecessor's place
        // to this task's.
        if (lag != 0) plan_.Count(LeftOut::Lag);
        links.emplace_back(from->second, to);
      } else {
        return "the type of a predecessor is not FS, SS, FF or SF" + xml_.AtLine(p);
      }
    }
    FlattenOutline(tasks_, links, plan_);
    return std::nullopt;
  }

  XmlText& xml_;
  Plan& plan_;
  Reporter& report_;
  double daySeconds_ = kDefaultDaySeconds;
  std::vector<OutlineTask> tasks_;
  std::unordered_map<std::string_view, int> ids_;        // the first task of each id
  std::vector<std::pair<int, pugi::xml_node>> raw_;       // each task's predecessor elements
};

}  // namespace

bool IsPlannerRoot(pugi::xml_node root) {
  // The attribute only has to be there; its value is not looked at.
  return std::strcmp(root.name(), "project") == 0 && root.attribute("mrproject-version");
}

std::optional<std::string> ReadPlannerPlan(XmlText& xml, Plan& plan, Reporter& report) {
  return Reader(xml, plan, report).Read();
}

}  // namespace tarnel
