#include "runtime/BlockArena.h"

#include "runtime/Worker.h"

#include <algorithm>
#include <new>
#include <utility>

TBlockArena::TBlock::TBlock(TBlock&& other) noexcept
    : Bytes(std::exchange(other.Bytes, nullptr)), Size(other.Size)
{
}

TBlockArena::TBlock::~TBlock()
{
    OsSystem::Free(Bytes, Size);
}

TBlockArena::TBlockArena() = default;

TBlockArena::TBlockArena(TBlockArena&& other)
{
    *this = std::move(other);
}

// The other arena's helper ends first, so that nothing writes its prepared block any more.
TBlockArena& TBlockArena::operator=(TBlockArena&& other)
{
    if (this == &other)
        return *this;
    Clear();
    other.EndHelper();
    Blocks = std::move(other.Blocks);
    other.Blocks.clear();
    Used = std::exchange(other.Used, 0);
    Prepared = std::exchange(other.Prepared, nullptr);
    return *this;
}

TBlockArena::~TBlockArena()
{
    EndHelper();
    Clear();
}

// The helper ends before the block it may still be making is freed.
void TBlockArena::EndHelper() noexcept
{
    Preparer.reset();
}

void TBlockArena::Clear()
{
    Blocks.clear();
    Used = 0;
    if (Preparer)
        Preparer->Wait();
    OsSystem::Free(std::exchange(Prepared, nullptr), BlockSize);
}

// The blocks come from the system already zero, and bytes given back were never written, so
// nothing clears them again.
std::uint8_t* TBlockArena::Take(std::size_t size)
{
    if (Blocks.empty() || Blocks.back().Size - Used < size) {
        std::size_t blockSize =
            Blocks.empty() ? FirstBlockSize : std::min(Blocks.back().Size * 2, BlockSize);
        while (blockSize < size)
            blockSize *= 2;
        Blocks.emplace_back(NewBlock(blockSize), blockSize);
        Used = 0;
    }
    std::uint8_t* bytes = Blocks.back().Bytes + Used;
    Used += size;
    return bytes;
}

void TBlockArena::GiveBackTail(std::size_t count) noexcept
{
    Used -= count;
}

// The block the helper made ready if it has that size, else a block made here. The helper is
// started once the blocks have reached their full size: only then is a long run of them likely.
std::uint8_t* TBlockArena::NewBlock(std::size_t size)
{
    if (Preparer)
        Preparer->Wait();
    auto* block = std::exchange(Prepared, nullptr);
    if (block && size != BlockSize) {
        OsSystem::Free(block, BlockSize);
        block = nullptr;
    }
    if (!block)
        block = static_cast<std::uint8_t*>(OsSystem::AllocateZeroed(size));
    if (!block)
        throw std::bad_alloc();
    if (size == BlockSize && !Blocks.empty() && Blocks.back().Size == BlockSize &&
        (Preparer || (Preparer = TWorker::TryStart())))
        PrepareNextBlock();
    return block;
}

// Writing a zero into each of the block's pages makes the system supply them, already zero, on the
// helper's time; a block the system cannot give is left to the loading, which then raises.
void TBlockArena::PrepareNextBlock()
{
    Preparer->Start([this] {
        auto* block = static_cast<std::uint8_t*>(OsSystem::AllocateZeroed(BlockSize));
        if (block) {
            for (std::size_t offset = 0; offset < BlockSize; offset += OsSystem::PageSize)
                static_cast<volatile std::uint8_t*>(block)[offset] = 0;
        }
        Prepared = block;
    });
}
