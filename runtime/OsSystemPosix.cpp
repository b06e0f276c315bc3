// POSIX version of the system queries: memory blocks are anonymous mappings, which the system hands
// out zeroed.
#include "runtime/OsSystem.h"

#include <cstdint>
#include <sys/mman.h>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace OsSystem {

// A block smaller than a huge page is mapped as it is. A larger one is mapped with one huge page
// more than asked, then what lies before the first aligned address and after the block is
// unmapped.
void* AllocateZeroed(std::size_t size) noexcept
{
    if (size < HugePageSize) {
        void* block =
            ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return block == MAP_FAILED ? nullptr : block;
    }
    const std::size_t mapped = size + HugePageSize;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + HugePageSize - 1) & ~(HugePageSize - 1);
    const std::size_t before = aligned - start;
    if (before > 0)
        ::munmap(raw, before);
    if (mapped - before > size)
        ::munmap(reinterpret_cast<void*>(aligned + size), mapped - before - size);
    auto* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    ::madvise(block, size, MADV_HUGEPAGE); // a hint: without huge pages the block still works
#endif
    return block;
}

void Free(void* block, std::size_t size) noexcept
{
    if (block)
        ::munmap(block, size);
}

unsigned UsableProcessors() noexcept
{
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    const unsigned processors = std::thread::hardware_concurrency();
    return processors > 0 ? processors : 1;
}

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

} // namespace OsSystem
