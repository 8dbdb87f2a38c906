/*
 * Builds a node's tip as lines of text from the times the web holds for it, using the schedule's
 * column titles and CellText for the values.
 */
#include "app/NodeTip.h"

#include <string>

#include "app/ScheduleRows.h"
#include "display/SchedulePages.h"

namespace tarnel {

namespace {

constexpr const char* kOnCriticalPath = "On the critical path";
constexpr const char* kOnAnotherLongestPath = "Critical: on another longest path";
constexpr const char* kNotCritical = "Not critical";
constexpr const char* kNotReached = "Not reached from St";

}  // namespace

std::string NodeTip(const Web& web, const Node& Nd) {
  std::string tip = Nd.Key;
  const std::optional<TaskTimes>& times = web.Times(Nd);
  if (!times) return tip + "\n" + kNotReached;
  const ScheduleRow row{Nd.Key, Nd.Length, {}, times, false};
  // Relies on the columns from EarlyStart to FreeFloat being consecutive, and on kScheduleTitles
  // being indexed by column.
  for (int c = static_cast<int>(ScheduleColumn::EarlyStart);
       c <= static_cast<int>(ScheduleColumn::FreeFloat); ++c) {
    tip += std::string("\n") + kScheduleTitles[c] + ": " +
           CellText(row, static_cast<ScheduleColumn>(c));
  }
  tip += '\n';
  // Asked before the float, since a total float of 0 alone can't tell the marked path from another
  // longest one.
  if (OnCriticalPath(web, Nd)) {
    tip += kOnCriticalPath;
  } else if (times->TotalFloat == 0) {
    tip += kOnAnotherLongestPath;
  } else {
    tip += kNotCritical;
  }
  return tip;
}

}  // namespace tarnel
