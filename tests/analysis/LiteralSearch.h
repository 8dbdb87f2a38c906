#pragma once

#include <cstddef>
#include <optional>

#include "AnalysisFixture.h"
#include "analysis/Analysis.h"
#include "model/Web.h"

namespace tarnel::test {

// The labelling exactly as the search is defined: a first-in first-out queue from "St" in
// which every relabelling (an equal candidate included) appends its target again, entries
// never merged, then the marking of the tree and the walk back from "Fn". Its own fields, its
// own arithmetic (RoundHalfEven, ToInt16); found, when given, takes the fields (a limit stops
// it at once with the fields as they are). It writes nothing of the web's. nullopt when the
// queue would take more than maxEntries appends.
std::optional<AnalysisResult> LiteralAnalyseWeb(Web& web, std::size_t maxEntries,
                                                Fields* found = nullptr);

}  // namespace tarnel::test
