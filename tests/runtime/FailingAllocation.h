// Lets a test make one allocation fail, to show what a failed allocation leaves behind. The test
// executable that links FailingAllocation.cpp gets its own global array allocation functions.
#pragma once

#include <cstddef>

// The next array allocation (new[]) of exactly size bytes throws std::bad_alloc; the ones after it
// succeed again.
void FailNextArrayAllocationOf(std::size_t size);
