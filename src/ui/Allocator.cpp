/*
 * Sets process-wide malloc limits where __GLIBC__ is defined, else does nothing.
 */
#include "ui/Allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarnel {

void TuneAllocator() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  // 2^30 still fits mallopt's int parameter; 2^31 would not.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

}  // namespace tarnel
