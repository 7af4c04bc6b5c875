// This test program's operator new: armed, it fails the next allocation (the
// new-handler is called as for a real failure), and from then on counts
// every allocation made.
#pragma once

namespace test_support {

void FailNextAllocation();
// Allocations made since the failure.
int AllocationsSinceFailure();
// Disarmed, nothing counted.
void ResetAllocationFailure();

}  // namespace test_support
