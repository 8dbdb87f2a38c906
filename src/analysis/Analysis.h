#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/DenseWeb.h"
#include "model/Web.h"

namespace tarnel {

enum class AnalysisResult {
  Done,
  TooLong,      // a distance or a candidate left -32768 ... 32767
  Unreachable,  // "Fn" ended without an InLink
};

// Why no node has Times after an analysis that was Done: the task whose time first left the
// 16-bit range, counting back from "Fn", which time it was, and on which side.
struct TimesLimit {
  std::string Key;
  // "early finish", "late start", "late finish", "total float", "free float"; compared by its
  // characters (literals need not share one address).
  std::string_view Time = "";
  bool Over = true;  // over 32767; false: below -32768
  // The times compare by their text: the same words may stand at two addresses.
  bool operator==(const TimesLimit& o) const {
    return Key == o.Key && std::string_view(Time) == std::string_view(o.Time) && Over == o.Over;
  }
};

// Forgets what the last analysis found: no node has a Distance, an InLink or Times, no link is
// InTree or Critical.
void ResetAnalysis(Web& web);

// Makes the web's dense view (Web::Dense), then AnalyseDense.
AnalysisResult AnalyseWeb(Web& web, std::optional<TimesLimit>* untimed = nullptr);

// ResetAnalysis, the longest-path labelling from "St" over the web's dense view as it was last
// made, then the InTree links (every node's InLink) and, walking back from "Fn" along InLink,
// the Critical ones. What it finds, the web keeps (Web::Analysed, read through Web::Distance
// and the calls beside it). On a limit the analysis stops, with nothing found, and returns the
// reason.
// Precondition: NodeTable holds "St" and "Fn" with their links, and the web has no loop.
//
// When it is Done, every node reached from "St" ("St" and "Fn" included) also gets its Times,
// counted back from "Fn" over the same links. A link counts for what it added in the labelling:
// its candidate less its From node's Distance (its Length, when that is whole). So the floats
// are 0 on every longest path, and never below 0 where every path on from a node ends at "Fn".
// The length of a node is that of its first link (a node without links: the length a link
// made from it would carry). Links to nodes that are not reached count for nothing; a node
// without a link to a reached node counts as linked straight to "Fn" (its late finish is
// "Fn"'s Distance, its free float what is left before it, below 0 when it ends later). Nodes
// not reached have no Times, and neither has any node when a time leaves the 16-bit range
// (negative lengths can take a late start there, and a node without links its early finish):
// the labelling and the result stand as they are; untimed, when given, then says why (and is
// empty otherwise). After a limit no node has Times.
// Precondition: the web has not changed since its dense view was made.
AnalysisResult AnalyseDense(Web& web, std::optional<TimesLimit>* untimed = nullptr);

// The message text for a limit ("" for Done).
std::string AnalysisMessage(AnalysisResult result);
// The message text for a schedule without times: "The schedule has no times: the late start of
// task B would be over 32767".
std::string TimesMessage(const TimesLimit& limit);

}  // namespace tarnel
