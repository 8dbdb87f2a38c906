#pragma once

namespace tarnel {

// The processors this process may run on: those of its affinity mask where the system tells
// (taskset, a container's cpuset), else what the standard library reports; at least 1. Work
// cut for more threads than this only makes them take turns.
unsigned UsableCores();

}  // namespace tarnel
