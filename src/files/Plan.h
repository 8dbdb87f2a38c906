#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/ReadText.h"

namespace tarnel {

// A plan as the importers read it from another planner's file, checked whole, before the web
// takes anything from it: its tasks, its finish-to-start links and the counts of what the web
// cannot hold.

// What an import leaves out, each counted.
enum class LeftOut {
  SummaryTask,
  StartToStart,
  FinishToFinish,
  StartToFinish,
  Lag,
  SummaryLink,  // a link to or from a summary task that could not be carried to its tasks
  MissingTask,  // a link that names a task the file does not hold
  Loop,         // a link that AddLink refuses because it would make a loop
  KeyClash,     // a link whose key another link holds, however its keys were made
  Constraint,
  Resource,
};
inline constexpr std::size_t kLeftOutKinds = static_cast<std::size_t>(LeftOut::Resource) + 1;
using LeftOutCounts = std::array<std::size_t, kLeftOutKinds>;

// The box's text for the counts: "3 summary tasks, 2 start-to-start links and 5 lags were left
// out", "1 lag was left out"; "" when nothing was left out.
std::string LeftOutText(const LeftOutCounts& counts);

struct PlanTask {
  std::string Name;    // as the file names it; the key is made from it
  std::string Number;  // what names the task when its name is empty: its number in the file
  float Length = 0;    // in days of the file's working day
};

struct Plan {
  std::vector<PlanTask> Tasks;
  std::vector<std::pair<int, int>> Links;  // finish-to-start, places in Tasks: from, to
  LeftOutCounts Counts{};

  void Count(LeftOut what, std::size_t n = 1) { Counts[static_cast<std::size_t>(what)] += n; }
};

// A task of a file whose tasks form an outline (summary tasks above the tasks they hold), in
// outline order: every task after the summary task that holds it, its own tasks right after it.
struct OutlineTask {
  PlanTask Task;
  int Level = 1;             // 1 for a task that no summary task holds
  bool Summary = false;      // the file says it is one (it is also one when it holds tasks)
  std::size_t Constraints = 0;
};

// Makes the plan of an outline: every task that is not a summary task, in order; each
// finish-to-start link (places in tasks) between them, a link to or from a summary task carried
// to the summary's first tasks (those of its tasks without a predecessor among them) or last
// tasks (without a successor among them), and left out when it has none or would make too many
// links; the summary tasks and the constraints of the others counted.
void FlattenOutline(std::vector<OutlineTask>& tasks, const std::vector<std::pair<int, int>>& links,
                    Plan& plan);

// A length of time in a file, "PT16H0M0S" or the like (xs:duration: an optional "-", "P", then
// days, "T", hours, minutes and seconds, each optional and with a fraction allowed; weeks as
// minutesPerWeek), in minutes, taking a day as minutesPerDay; nullopt for a text that is not
// one.
std::optional<double> DurationMinutes(std::string_view text, double minutesPerDay,
                                      double minutesPerWeek);

// The readers of the three formats. Each fills plan from a document or a text and returns the
// reason for refusing the file, or nullopt. report hears the part done of the phase it is in.
std::optional<std::string> ReadMsProjectPlan(XmlText& xml, Plan& plan, Reporter& report);
std::optional<std::string> ReadPlannerPlan(XmlText& xml, Plan& plan, Reporter& report);
// text: the file's bytes (UTF-8, a byte order mark allowed).
std::optional<std::string> ReadCsvPlan(std::string_view text, Plan& plan, Reporter& report);

// The namespace of MS Project's XML files.
inline constexpr const char* kMsProjectNamespace = "http://schemas.microsoft.com/project";

// True when the root is MS Project's Project element (in its namespace, as the default one or
// under a prefix), or the project element of a GNOME Planner file.
bool IsMsProjectRoot(pugi::xml_node root);
bool IsPlannerRoot(pugi::xml_node root);

}  // namespace tarnel
