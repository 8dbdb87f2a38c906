#pragma once

#include <string>

#include "model/Web.h"

namespace tarnel {

enum class AnalysisResult {
  Done,
  TooLong,      // a distance or a candidate left -32768 ... 32767
  Unreachable,  // "Fn" ended without an InLink
};

// Clears Distance, InLink and Times of every node and InTree and Critical of every link.
void ResetAnalysis(Web& web);

// ResetAnalysis, the longest-path labelling from "St", then MarkCriticalPath. On a limit the
// analysis stops, leaves the fields as they are and returns the reason.
// Precondition: NodeTable holds "St" and "Fn" with their links, and the web has no loop.
//
// When it is Done, every node reached from "St" ("St" and "Fn" included) also gets its Times,
// counted back from "Fn" over the same links, every sum rounded and range-checked like the
// candidates. The length of a node is the Length of its first link (a node without links: the
// length a link made from it would carry). Links to nodes that are not reached count for
// nothing; a node without a link to a reached node counts as linked straight to "Fn" (its late
// finish is "Fn"'s Distance, its free float what is left before it). Nodes not reached have no
// Times, and neither has any node when a time leaves the 16-bit range (only negative lengths
// can take one there): the labelling and the result stand as they are. After a limit no node
// has Times.
AnalysisResult AnalyseWeb(Web& web);

// Marks the InTree links and, walking back from "Fn" along InLink, the Critical ones.
void MarkCriticalPath(Web& web);

// The message text for a limit ("" for Done).
std::string AnalysisMessage(AnalysisResult result);

}  // namespace tarnel
