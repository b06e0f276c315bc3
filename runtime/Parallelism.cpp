#include "runtime/Parallelism.h"

#include "runtime/OsSystem.h"

#include <atomic>

namespace Parallelism {
namespace {

std::atomic<bool> OneThreadForced{false};

} // namespace

// The processors are counted once: the answer does not change during a run that matters.
bool HelperThreadsAllowed() noexcept
{
    static const bool severalProcessors = OsSystem::UsableProcessors() > 1;
    return severalProcessors && !OneThreadForced.load(std::memory_order_relaxed);
}

void ForceOneThread(bool force) noexcept
{
    OneThreadForced.store(force, std::memory_order_relaxed);
}

} // namespace Parallelism
