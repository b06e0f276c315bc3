// The memory a device holds after it was programmed with a file's data records, in file order.
#pragma once

#include "core/MemPage.h"

#include <cstdint>
#include <map>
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
// The map borrows the bytes of the pages written into it: they must outlive the map.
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

private:
    // A run of bytes written last at its addresses, from its key up to End (not included).
    struct TSegment {
        std::uint64_t End;
        const std::uint8_t* Bytes;
    };
    using TSegments = std::map<std::uint64_t, TSegment>;

    void WriteSegment(std::uint64_t start, std::uint64_t end, const std::uint8_t* bytes);
    void AddOverlap(std::uint64_t start, std::uint64_t end);

    TSegments Segments;                                 // disjoint, by start
    std::map<std::uint64_t, std::uint64_t> Overwritten; // disjoint ranges, start to end
};
