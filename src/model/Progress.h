#pragma once

#include <functional>

namespace tarnel {

// How long work tells how far it has come and learns whether to go on: called now and then with
// the part done so far (0 to 1); false asks the work to stop as soon as it can, leaving nothing
// half made. An empty one is never called.
using Progress = std::function<bool(double done)>;

// Tells progress, when there is one, how far the work has come; true when the work may go on.
inline bool GoOn(const Progress& progress, double done) {
  return !progress || progress(done);
}

// The progress of a part of the work that reports 0 to 1, as from ... to of the whole's;
// empty when progress is. progress must outlive it.
inline Progress Share(const Progress& progress, double from, double to) {
  if (!progress) return {};
  return [&progress, from, to](double done) { return progress(from + (to - from) * done); };
}

}  // namespace tarnel
