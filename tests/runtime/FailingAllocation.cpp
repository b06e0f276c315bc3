#include "FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> SizeToFail{0};

} // namespace

void FailNextArrayAllocationOf(std::size_t size)
{
    SizeToFail = size;
}

// The replaceable array forms, all of them, on malloc and free, so that every new[] meets the
// matching delete[] (a sanitizer checks the pairs).
void* operator new[](std::size_t size)
{
    std::size_t armed = size;
    if (size != 0 && SizeToFail.compare_exchange_strong(armed, 0))
        throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new[](size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
