#pragma once

#include <functional>

namespace tarnel {

// How many jobs RunSideBySide runs at once: the processors this process may use, at most 16.
int SideBySideLimit();

// Runs job(0) ... job(count - 1), up to SideBySideLimit() of them at once, the calling thread
// taking its share, and returns when all have finished. Jobs are handed out in order as
// threads come free, so jobs of unequal size keep every thread busy. The threads stay for the
// next call. Called from inside a job, or with a limit of one, it runs the jobs one after
// another. The first exception a job throws is thrown again here once every job has ended.
void RunSideBySide(int count, const std::function<void(int)>& job);

}  // namespace tarnel
