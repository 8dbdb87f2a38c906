#include "support/FailingAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace tarnel::test {

namespace {
// The number of allocations to let through before one fails; below zero, none fails.
std::atomic<long> allocationsLeft{-1};
}  // namespace

bool AllocationFailsNow() {
  long left = allocationsLeft.load(std::memory_order_relaxed);
  while (left >= 0) {
    if (allocationsLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
      return left == 0;
    }
  }
  return false;
}

void FailAllocationAfter(long n) {
  allocationsLeft = n;
}

bool StopFailingAllocations() {
  return allocationsLeft.exchange(-1) < 0;
}

}  // namespace tarnel::test

// The replacements take their memory from malloc, so free gives it back.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (!tarnel::test::AllocationFailsNow()) {
    if (void* p = std::malloc(size ? size : 1)) return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

// The forms that do not throw take theirs from malloc too (std::stable_sort asks for its buffer
// through them), so that the sized delete above gives it back to where it came from.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (tarnel::test::AllocationFailsNow()) return nullptr;
  return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
