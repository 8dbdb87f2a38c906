#pragma once

#include <string>

#include "model/Web.h"

namespace tarnel {

enum class AnalysisResult {
  Done,
  TooLong,      // a distance or a candidate left -32768 ... 32767
  Unreachable,  // "Fn" ended without an InLink
};

// Clears Distance and InLink of every node and InTree and Critical of every link.
void ResetAnalysis(Web& web);

// ResetAnalysis, the longest-path labelling from "St", then MarkCriticalPath. On a limit the
// analysis stops, leaves the fields as they are and returns the reason.
// Precondition: NodeTable holds "St" and "Fn" with their links, and the web has no loop.
AnalysisResult AnalyseWeb(Web& web);

// Marks the InTree links and, walking back from "Fn" along InLink, the Critical ones.
void MarkCriticalPath(Web& web);

// The message text for a limit ("" for Done).
std::string AnalysisMessage(AnalysisResult result);

}  // namespace tarnel
