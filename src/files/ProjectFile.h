#pragma once

#include <string>
#include <string_view>

#include "files/WebFile.h"
#include "model/Editor.h"
#include "model/Progress.h"
#include "model/Web.h"

namespace tarnel {

// Plans in from other planners and out to them.

// What importing a plan came to: refused whole (Ok false, with the reason: the web stays
// empty), stopped at the progress callback's request (Ok false, Cancelled, no reason: the web
// stays empty), or read, with the text of the one box that counts what was left out ("" when
// nothing was).
struct ImportOutcome {
  bool Ok = false;
  bool Cancelled = false;
  std::string Reason;   // when refused, ready to show: "Cannot import <file name>: <reason>"
  std::string LeftOut;  // "3 summary tasks, 2 start-to-start links and 5 lags were left out"
};

// Imports the plan in the file into the empty web of ed, laid out by ArrangeWeb. The format is
// told by the content, whatever the file's name:
// - MS Project XML: a Project root in the namespace http://schemas.microsoft.com/project;
// - a GNOME Planner file: a project root that carries mrproject-version;
// - anything else that is not XML: CSV (RFC 4180; UTF-8 with or without a byte order mark;
//   "," or ";" between fields, as the first line tells) whose first line names the columns Key
//   and Length (in any case), and perhaps Predecessors.
// Every task that is not a summary task becomes a node, its length in days (of the file's
// working day: MinutesPerDay in MS Project XML, 480 when absent; the project calendar's working
// day in a Planner file, 8 hours when it has none; as written in CSV), a milestone's 0. Keys
// are made from the names: storable (a character a web file cannot hold becomes U+FFFD, a name
// too long is cut, a dash that makes a key reserved becomes U+2010), an empty name becomes
// the task's number in the file, and a key held by an earlier task gets " (2)", " (3)" ... The
// finish-to-start links become links, through AddLink in the file's order, each refusal
// counted; a key that would give two links one link key gets a number too. XML files are
// checked as web files are (no DOCTYPE, no entity of their own).
ImportOutcome ImportPlan(const std::string& path, Editor& ed, const Progress& progress = {});

// The same for bytes already in memory; name is the file name the reason shows.
ImportOutcome ImportPlanBytes(std::string_view bytes, const std::string& name, Editor& ed,
                              const Progress& progress = {});

// The formats Export Project writes.
enum class ProjectFormat {
  MsProjectXml,  // *.xml
  PlannerXml,    // *.planner
};

// The day the exported project starts.
struct ProjectDate {
  int Year = 1970;
  int Month = 1;
  int Day = 1;
};

// The documents of the web's tasks ("St" and "Fn" and their links left out) in either format,
// UTF-8 with a declaration. title names the project. A task's start and finish are its early
// times from the analysis (the project's start for a task without them). Throws std::bad_alloc
// when memory runs out.
std::string WriteMsProjectDocument(const Web& web, const std::string& title, ProjectDate start);
std::string WritePlannerDocument(const Web& web, const std::string& title, ProjectDate start);

// Writes the document in the format through the atomic save of web files. A failure says
// "Cannot export <file name>: <reason>".
SaveResult ExportProject(const Web& web, ProjectFormat format, ProjectDate start,
                         const std::string& path);

}  // namespace tarnel
