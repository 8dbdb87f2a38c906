/*
 * Turns a web into a project plan another planner can open, as an MS Project or a GNOME Planner
 * document, and saves it. Both writers first flatten the web into a numbered task list, then build
 * a pugixml tree in memory and return it as UTF-8 text. The numbers given in that first pass serve
 * as task ids and as predecessor references, so both documents depend on them being unbroken from
 * 1. The export entry point picks a writer, hands the finished text to the web file save, and
 * turns running out of memory into a failed result.
 */
#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/Paths.h"
#include "files/Plan.h"
#include "files/ProjectFile.h"
#include "files/WebFile.h"
#include "files/XmlWrite.h"
#include "model/Numbers.h"

namespace tarnel {

namespace {

// The tasks of the web in NodeTable order, "St" and "Fn" left out, each with its number from 1
// and the numbers of its predecessors in LinkTable order.
struct Task {
  // Borrowed from the web's node table, so a Task must not outlive the web it was made from.
  const Node* Nd = nullptr;
  int Number = 0;
  std::int64_t Days = 0;  // the length as the analysis counts it, and no peer holds below 0
  std::int64_t Start = 0;  // the early start, in days from the project's start
  std::vector<int> Predecessors;
};

// Two passes: every node needs its number before the links are read, since a link may name a node
// that comes late in the table.
std::vector<Task> TasksOf(const Web& web) {
  std::vector<Task> tasks;
  std::unordered_map<const Node*, int> numbers;
  web.NodeTable.ForEach([&](const NodePtr& n) {
    // Returning before a number is given keeps the numbering free of gaps, which the lookup by
    // number below relies on.
    if (IsReservedKey(n->Key)) return;
    Task t;
    t.Nd = n.get();
    t.Number = static_cast<int>(tasks.size()) + 1;
    t.Days = std::max<std::int64_t>(0, LinkLengthOf(n->Length));
    const std::optional<TaskTimes>& times = web.Times(*n);
    t.Start = times ? times->EarlyStart : 0;
    numbers.emplace(n.get(), t.Number);
    tasks.push_back(std::move(t));
  });
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    const auto from = numbers.find(l->Nd1.get());
    const auto to = numbers.find(l->Nd2.get());
    // Links that touch a reserved node drop out here, because such nodes never got a number.
    if (from != numbers.end() && to != numbers.end()) {
      // Task number n sits at index n - 1.
      tasks[static_cast<std::size_t>(to->second - 1)].Predecessors.push_back(from->second);
    }
  });
  return tasks;
}

// Copies the value because set_value needs a terminated string, which a string_view does not
// promise. An attribute that pugixml could not add or fill ends the export by exception, so no
// document comes out with one lacking.
void AddAttribute(pugi::xml_node e, const char* name, std::string_view value) {
  pugi::xml_attribute a = e.append_attribute(name);
  if (!a || !a.set_value(std::string(value).c_str())) {
    throw std::bad_alloc();
  }
}

// Days from 1970-01-01 to the date, and back (the proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so that a leap day falls at the very end of a year; January and
  // February belong to the year before.
  y -= m <= 2;
  // Rounds down for negative years too, where plain division would round towards zero: -1 gives
  // era -1, not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // The day of the year from 1 March. For 1 May 2024 it is (153 * 2 + 2) / 5 + 0 = 61, which leads
  // to doe 8827 in era 5 and the result 730485 + 8827 - 719468 = 19844.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

ProjectDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing, so that the last day of a leap year stays in its
  // year: doe 1460 gives 1459 / 365 = 3, where 1460 / 365 would give 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February go back to the calendar year they were taken from.
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
  return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

// The date days after start, as Planner writes a time: "20240501T000000Z".
std::string PlannerTime(ProjectDate start, std::int64_t days) {
  // Adding on the day count carries over month and year ends: 30 May 2024 plus 3 days gives
  // 20240602T000000Z.
  const ProjectDate d =
      CivilFromDays(DaysFromCivil(start.Year, static_cast<unsigned>(start.Month),
                                  static_cast<unsigned>(start.Day)) +
                    days);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02dT000000Z", d.Year, d.Month, d.Day);
  return text;
}

std::string Declared(const pugi::xml_document& doc) {
  // pugixml writes a declaration of its own only when the document has none, so the one from
  // AddDeclaration is not doubled.
  std::string out;
  DocumentWriter writer(out);
  doc.save(writer, "  ", pugi::format_indent, pugi::encoding_utf8);
  return out;
}

// Must run before the root element is appended, as XML allows a declaration only at the very
// start.
void AddDeclaration(pugi::xml_document& doc, bool standalone) {
  pugi::xml_node d = Checked(doc.append_child(pugi::node_declaration));
  AddAttribute(d, "version", "1.0");
  AddAttribute(d, "encoding", "UTF-8");
  if (standalone) AddAttribute(d, "standalone", "yes");
}

}  // namespace

std::string WriteMsProjectDocument(const Web& web, const std::string& title, ProjectDate start) {
  const std::vector<Task> tasks = TasksOf(web);
  pugi::xml_document doc;
  AddDeclaration(doc, true);
  pugi::xml_node project = Checked(doc.append_child("Project"));
  AddAttribute(project, "xmlns", kMsProjectNamespace);
  AddText(project, "Title", title);
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02dT08:00:00", start.Year, start.Month, start.Day);
  AddText(project, "StartDate", date);
  pugi::xml_node list = Checked(project.append_child("Tasks"));
  for (const Task& t : tasks) {
    pugi::xml_node e = Checked(list.append_child("Task"));
    const std::string number = std::to_string(t.Number);
    AddText(e, "UID", number);
    AddText(e, "ID", number);
    AddText(e, "Name", t.Nd->Key);
    AddText(e, "Type", "1");  // fixed duration
    AddText(e, "OutlineNumber", number);
    AddText(e, "OutlineLevel", "1");
    // Days of 8 hours, in the one form every reader takes.
    const std::string length = "PT" + std::to_string(t.Days * 8) + "H0M0S";
    // A task of 3 days gives PT24H0M0S. No MinutesPerDay is written, so ImportPlan falls back to
    // 480 minutes and reads 3 days again.
    AddText(e, "Duration", length);
    AddText(e, "Work", length);
    AddText(e, "Milestone", t.Days == 0 ? "1" : "0");
    for (const int p : t.Predecessors) {
      pugi::xml_node link = Checked(e.append_child("PredecessorLink"));
      AddText(link, "PredecessorUID", std::to_string(p));
      AddText(link, "Type", "1");  // finish-to-start
    }
  }
  return Declared(doc);
}

std::string WritePlannerDocument(const Web& web, const std::string& title, ProjectDate start) {
  const std::vector<Task> tasks = TasksOf(web);
  pugi::xml_document doc;
  AddDeclaration(doc, false);
  pugi::xml_node project = Checked(doc.append_child("project"));
  AddAttribute(project, "name", title);
  AddAttribute(project, "company", "");
  AddAttribute(project, "manager", "");
  AddAttribute(project, "phase", "");
  AddAttribute(project, "project-start", PlannerTime(start, 0));
  AddAttribute(project, "mrproject-version", "2");
  AddAttribute(project, "calendar", "1");
  // A calendar of 24-hour working days, seven a week: a day of the plan is a day of the peers'.
  pugi::xml_node calendars = Checked(project.append_child("calendars"));
  pugi::xml_node types = Checked(calendars.append_child("day-types"));
  const char* kTypes[][3] = {{"0", "Working", "A default working day"},
                             {"1", "Nonworking", "A default non working day"},
                             {"2", "Use base", "Use day from base calendar"}};
  for (const auto& type : kTypes) {
    pugi::xml_node e = Checked(types.append_child("day-type"));
    AddAttribute(e, "id", type[0]);
    AddAttribute(e, "name", type[1]);
    AddAttribute(e, "description", type[2]);
  }
  pugi::xml_node calendar = Checked(calendars.append_child("calendar"));
  AddAttribute(calendar, "id", "1");
  AddAttribute(calendar, "name", "Tarnel");
  pugi::xml_node week = Checked(calendar.append_child("default-week"));
  // Every weekday, Saturday and Sunday included, points to day type 0, whose hours are set below.
  for (const char* day : {"mon", "tue", "wed", "thu", "fri", "sat", "sun"}) {
    AddAttribute(week, day, "0");
  }
  pugi::xml_node overridden = Checked(
      Checked(calendar.append_child("overridden-day-types")).append_child("overridden-day-type"));
  AddAttribute(overridden, "id", "0");
  pugi::xml_node interval = Checked(overridden.append_child("interval"));
  // Midnight to midnight, which makes a working day 86400 seconds, the factor used for work and
  // duration below.
  AddAttribute(interval, "start", "0000");
  AddAttribute(interval, "end", "2400");
  Checked(calendar.append_child("days"));

  pugi::xml_node list = Checked(project.append_child("tasks"));
  // Runs on across all tasks, so that a predecessor id is unique in the whole document and not
  // just within its task.
  int linkNumber = 0;
  for (const Task& t : tasks) {
    pugi::xml_node e = Checked(list.append_child("task"));
    const std::string seconds = std::to_string(t.Days * 86400);
    AddAttribute(e, "id", std::to_string(t.Number));
    AddAttribute(e, "name", t.Nd->Key);
    AddAttribute(e, "note", "");
    AddAttribute(e, "work", seconds);
    AddAttribute(e, "duration", seconds);
    AddAttribute(e, "start", PlannerTime(start, t.Start));
    // The end is the midnight after the last day: from 1 May 2024, an early start of 2 and a
    // length of 3 give 20240503 to 20240506.
    AddAttribute(e, "end", PlannerTime(start, t.Start + t.Days));
    AddAttribute(e, "work-start", PlannerTime(start, t.Start));
    AddAttribute(e, "percent-complete", "0");
    AddAttribute(e, "priority", "0");
    AddAttribute(e, "type", t.Days == 0 ? "milestone" : "normal");
    AddAttribute(e, "scheduling", "fixed-duration");
    // Tasks without predecessors get no predecessors element; anything to be written for every
    // task must go above this line.
    if (t.Predecessors.empty()) continue;
    pugi::xml_node links = Checked(e.append_child("predecessors"));
    for (const int p : t.Predecessors) {
      pugi::xml_node link = Checked(links.append_child("predecessor"));
      AddAttribute(link, "id", std::to_string(++linkNumber));
      AddAttribute(link, "predecessor-id", std::to_string(p));
      AddAttribute(link, "type", "FS");
    }
  }
  Checked(project.append_child("resource-groups"));
  Checked(project.append_child("resources"));
  Checked(project.append_child("allocations"));
  return Declared(doc);
}

SaveResult ExportProject(const Web& web, ProjectFormat format, ProjectDate start,
                         const std::string& path) {
  const auto failed = [&](const std::string& reason) {
    return SaveResult{false, "Cannot export " + FileNameOf(path) + ": " + reason, reason};
  };
  try {
    std::string title = FileNameOf(path);
    // Only the last extension goes: "Bridge.v2.xml" is titled "Bridge.v2". A name whose only dot
    // comes first, such as ".planner", is kept whole rather than cut to nothing.
    if (const std::size_t dot = title.find_last_of('.'); dot != std::string::npos && dot > 0) {
      title.resize(dot);
    }
    // The whole document is built before the save starts, so running out of memory here leaves the
    // file at path untouched.
    const std::string bytes = format == ProjectFormat::MsProjectXml
                                  ? WriteMsProjectDocument(web, title, start)
                                  : WritePlannerDocument(web, title, start);
    SaveResult r = SaveWebFile(path, bytes);
    // Keeps the reason of the save but words the message as a failed export.
    if (!r.Ok) return failed(r.Reason);
    return r;
  } catch (const std::bad_alloc&) {
    return failed("not enough memory");
  }
}

}  // namespace tarnel
