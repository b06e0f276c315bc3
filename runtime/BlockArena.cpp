#include "runtime/BlockArena.h"

#include "runtime/Worker.h"

#include <new>
#include <utility>

void TBlockArena::TFree::operator()(std::uint8_t* block) const noexcept
{
    OsSystem::Free(block, BlockSize);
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
    Used = std::exchange(other.Used, BlockSize);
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
    Used = BlockSize;
    if (Preparer)
        Preparer->Wait();
    OsSystem::Free(std::exchange(Prepared, nullptr), BlockSize);
}

// The blocks come from the system already zero, and bytes given back were never written, so
// nothing clears them again.
std::uint8_t* TBlockArena::Take(std::size_t size)
{
    if (BlockSize - Used < size) {
        Blocks.emplace_back(NewBlock());
        Used = 0;
    }
    std::uint8_t* bytes = Blocks.back().get() + Used;
    Used += size;
    return bytes;
}

void TBlockArena::GiveBackTail(std::size_t count) noexcept
{
    Used -= count;
}

// The block the helper made ready if there is one, else a block made here.
std::uint8_t* TBlockArena::NewBlock()
{
    if (Preparer)
        Preparer->Wait();
    auto* block = std::exchange(Prepared, nullptr);
    if (!block)
        block = static_cast<std::uint8_t*>(OsSystem::AllocateZeroed(BlockSize));
    if (!block)
        throw std::bad_alloc();
    if (!Blocks.empty() && (Preparer || (Preparer = TWorker::TryStart())))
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
