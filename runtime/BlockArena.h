// Storage for many small byte arrays that live and die together, such as the pages of a memory
// image: taken from the system in large zeroed blocks, handed out end to end, freed all at once.
#pragma once

#include "runtime/OsSystem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TWorker;

// Hands out zeroed bytes from blocks that grow from FirstBlockSize to BlockSize, each twice the one
// before: a small image (and a program that holds thousands of them) costs about its bytes, a large
// one its bytes in blocks of BlockSize. What it hands out stays in place until Clear or the arena's
// end. The last bytes handed out can be cut short (GiveBackTail), so that an array that needed
// room while it was filled keeps only what it holds.
class TBlockArena {
public:
    // The largest block is one huge page where the system has them: filling an image then costs a
    // fault per 2 MiB instead of per 4 KiB; with 4 KiB pages the faults are the largest single cost
    // of loading a large file.
    static constexpr std::size_t BlockSize = OsSystem::HugePageSize;
    static constexpr std::size_t FirstBlockSize = 16 * 1024;

    TBlockArena();
    // The blocks move; each arena keeps its own helper.
    TBlockArena(TBlockArena&& other);
    TBlockArena& operator=(TBlockArena&& other);
    ~TBlockArena();

    // `size` zero bytes (1 to BlockSize), right after the last ones handed out when the current
    // block has room, else at the start of a new block, of the next size or of the smallest that
    // holds size. Raises std::bad_alloc when the system has no memory for a block.
    std::uint8_t* Take(std::size_t size);
    // Takes back the last `count` bytes of the last Take, which the caller has not written, so that
    // the next Take hands them out again.
    void GiveBackTail(std::size_t count) noexcept;
    // Frees every block: everything handed out is gone.
    void Clear();

private:
    struct TBlock {
        TBlock(std::uint8_t* bytes, std::size_t size) : Bytes(bytes), Size(size) {}
        TBlock(TBlock&& other) noexcept;
        TBlock& operator=(TBlock&&) = delete;
        ~TBlock();

        std::uint8_t* Bytes;
        std::size_t Size;
    };

    std::uint8_t* NewBlock(std::size_t size);
    void PrepareNextBlock();
    void EndHelper() noexcept;

    std::vector<TBlock> Blocks;
    std::size_t Used = 0; // of the last block
    // Once an arena needs a second block it is likely to need more: from then on a helper thread
    // takes the next block from the system and touches each of its pages while this one is
    // filled, so that the system's zeroing of fresh memory, which costs about as much as decoding
    // a file, runs beside the loading.
    std::unique_ptr<TWorker> Preparer;
    std::uint8_t* Prepared = nullptr; // the block the Preparer made; read only after its Wait
};
