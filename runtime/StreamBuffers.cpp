#include "runtime/StreamBuffers.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

std::atomic<std::size_t> TStreamBuffers::TestBufferSize{0};

void TStreamBuffers::SetBufferSizeForTests(std::size_t bytes) noexcept
{
    TestBufferSize.store(bytes, std::memory_order_relaxed);
}

void TStreamBuffers::Allocate()
{
    const std::size_t wanted = TestBufferSize.load(std::memory_order_relaxed);
    const std::size_t size = wanted > 0 ? std::max<std::size_t>(wanted, 16) : BufferSize;
    BaseSize = size;
    if (SpareSize != size) {
        SpareBuffer.reset();
        SpareSize = 0;
    }
    if (InUseBuffer && size == InUseSize)
        return;
    InUseBuffer = std::make_unique_for_overwrite<char[]>(size);
    InUseSize = size;
}

void TStreamBuffers::MakeSpare()
{
    if (SpareBuffer)
        return;
    SpareBuffer = std::make_unique_for_overwrite<char[]>(InUseSize);
    SpareSize = InUseSize;
}

void TStreamBuffers::GrowSpare(std::uint64_t passed) noexcept
{
    const std::size_t grown = BaseSize * GrowthFactor;
    if (SpareSize >= grown || passed < std::uint64_t{BaseSize} * GrowthAfter)
        return;
    std::unique_ptr<char[]> larger(new (std::nothrow) char[grown]);
    if (!larger)
        return;
    SpareBuffer = std::move(larger);
    SpareSize = grown;
}

void TStreamBuffers::Swap() noexcept
{
    std::swap(InUseBuffer, SpareBuffer);
    std::swap(InUseSize, SpareSize);
}

void TStreamBuffers::DoubleInUse()
{
    auto larger = std::make_unique_for_overwrite<char[]>(InUseSize * 2);
    std::memcpy(larger.get(), InUseBuffer.get(), InUseSize);
    InUseBuffer = std::move(larger);
    InUseSize *= 2;
}
