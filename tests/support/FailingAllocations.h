#pragma once

// Allocations through operator new that fail on purpose: a test binary that uses these functions
// gets an operator new that counts every allocation and fails the one armed, once, by throwing
// std::bad_alloc, as the system's does when memory runs out.

namespace tarnel::test {

// Lets n allocations through, then fails the next one; below 0, none fails.
void FailAllocationAfter(long n);

// Disarms; true when the armed allocation was reached and failed.
bool StopFailingAllocations();

// Counts one allocation of another allocator (pugixml's, say): true when it is the one to fail.
bool AllocationFailsNow();

}  // namespace tarnel::test
