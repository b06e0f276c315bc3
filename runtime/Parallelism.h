// Whether a conversion may share its work with helper threads.
#pragma once

namespace Parallelism {

// True when this process may run on more than one processor and nothing forced one thread. With a
// single processor a helper thread would only take turns with the main one.
bool HelperThreadsAllowed() noexcept;

// With true, every conversion started afterwards does all its work on the calling thread, exactly
// as on a single processor; false restores the default. For tests that compare the output of both
// ways, which must be the same byte for byte.
void ForceOneThread(bool force) noexcept;

} // namespace Parallelism
