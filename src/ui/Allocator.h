#pragma once

namespace tarnel {

// Fixes glibc's mmap and trim thresholds, which it otherwise moves as blocks come and go:
// blocks below 32 MB come from the heap, and the heap keeps up to 1 GB of freed memory instead
// of handing it back and faulting it in again. A save, an Open or a refresh of a large web asks
// for the same large blocks each time; with the thresholds fixed, the second and later ones find
// them ready (a save of 32,000 tasks takes half the time). Elsewhere it does nothing.
void TuneAllocator();

}  // namespace tarnel
