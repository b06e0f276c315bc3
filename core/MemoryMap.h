// The memory a device holds after it was programmed with a file's data records, in file order.
#pragma once

#include "core/MemPage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Addresses first to Last, both included.
struct TAddressRange {
    std::uint32_t First = 0;
    std::uint32_t Last = 0;
    std::uint64_t Size() const { return std::uint64_t{Last} - First + 1; }
    bool operator==(const TAddressRange&) const = default;
};

// Where two memory maps first differ, and in how many addresses they differ in all. An address
// that only one of them holds counts as a difference.
struct TMapDifference {
    std::uint32_t Address = 0;
    std::optional<std::uint8_t> InA; // empty: the address holds nothing in A
    std::optional<std::uint8_t> InB;
    std::uint64_t Count = 0;
};

// Every address holds the last byte written to it, as a programmer writing the records in order
// would leave the memory: an image's pages, written in list order, give the memory its file puts
// there. A page that runs past 2^32 - 1 wraps to address 0, as the writers' records do.
//
// The map is held as sorted runs of bytes, made at the first question asked of it, in memory and
// time in proportion to the runs written, whatever addresses they span. A list of pages in address
// order without overlaps, what converters and linkers write, is its own sorted runs: the map then
// walks the list itself and takes no memory of its own. Other writes are sorted once and swept,
// the latest write winning at each address.
//
// The map borrows the pages and bytes written into it: they must outlive the map.
class TMemoryMap {
public:
    void Write(const TMemPageList& pages);
    void Write(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t count);

    // The runs of consecutive addresses that hold a byte, in address order, each as long as
    // it goes.
    std::vector<TAddressRange> Ranges() const;
    // The number of addresses that hold a byte.
    std::uint64_t ByteCount() const;
    // The addresses written more than once, as ranges in address order.
    std::vector<TAddressRange> Overlaps() const;

    // Where this map (A) and other (B) first differ; empty when every address holds the same
    // byte in both, or nothing in both.
    std::optional<TMapDifference> Compare(const TMemoryMap& other) const;

    // Addresses Start up to End (not included) hold Bytes.
    struct TRun {
        std::uint64_t Start;
        std::uint64_t End;
        const std::uint8_t* Bytes;
    };
    // The memory as sorted runs: disjoint, none empty, in address order; touching runs may be
    // apart.
    std::size_t RunCount() const;
    // The run at a 0-based index below RunCount.
    TRun RunAt(std::size_t index) const;

private:
    // One write as given: a whole list of pages, or one array of bytes.
    struct TBatch {
        const TMemPageList* Pages;
        std::uint32_t Address;
        std::uint32_t Count;
        const std::uint8_t* Bytes;
    };

    void Settle() const;

    std::vector<TBatch> Batches;
    // What the batches leave, made by Settle: either the one page list of the batches, when its
    // pages are already the sorted runs, or the runs and the overwritten ranges made by a sweep.
    mutable bool Settled = true;
    mutable const TMemPageList* SortedPages = nullptr;
    mutable std::vector<TRun> Runs;
    mutable std::vector<TAddressRange> Overwritten;
};
