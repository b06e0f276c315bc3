// The image that convert and crc reshape: sorted runs of bytes and of fill, over the 32-bit
// address space.
#pragma once

#include "core/MemoryMap.h"
#include "runtime/Exception.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One past the highest address.
inline constexpr std::uint64_t AddressSpaceEnd = std::uint64_t{1} << 32;

// An address as messages show it: "0x0800FFFC", its low 32 bits in eight digits.
std::string Hex8(std::uint64_t address);

// Addresses Start up to End (not included) hold the bytes at Bytes, or, when Bytes is null, the
// byte Fill each. Source tells which input the bytes came from.
struct TImageRun {
    std::uint64_t Start = 0;
    std::uint64_t End = 0;
    const std::uint8_t* Bytes = nullptr;
    std::uint8_t Fill = 0;
    std::uint32_t Source = 0;

    std::uint8_t At(std::uint64_t address) const { return Bytes ? Bytes[address - Start] : Fill; }
};

// A fill of the addresses from Start up to End (not included) that hold nothing with Byte.
struct TGapFill {
    std::uint64_t Start = 0;
    std::uint64_t End = 0;
    std::uint8_t Byte = 0;
};

// What a merge does where the inputs overlap.
enum class TOverlapPolicy {
    Error,     // any overlap fails the merge
    Identical, // overlaps are allowed where both hold the same bytes
    First,     // the image merged into keeps its bytes
    Last,      // the image merged in wins
};

// An operation the data does not allow: an address pushed out of the address space, a gap where
// bytes are needed. The message says what and where.
class EImageError : public Exception {
public:
    using Exception::Exception;
};

// Two merged images hold different bytes at an address, or, under TOverlapPolicy::Error, both
// hold a byte there: the lowest such address, the sources and bytes of either side.
class EOverlapConflict : public EImageError {
public:
    EOverlapConflict(std::uint32_t address, const TImageRun& older, const TImageRun& newer);

    std::uint32_t Address;
    std::uint32_t OlderSource;
    std::uint32_t NewerSource;
    std::uint8_t OlderByte;
    std::uint8_t NewerByte;
};

// A memory image as sorted runs, disjoint and none empty, within the 32-bit address space. It
// takes memory in proportion to its runs, not to the addresses they span: the runs of a loaded
// file point into its pages, a fill is one run however long, and only bytes placed into it
// (Place) are copied. Whatever it was made from or merged with must outlive it.
//
// Movable, not copyable: its runs may point into its own storage.
class TImage {
public:
    TImage() = default;
    // The runs of the map, each from source.
    explicit TImage(const TMemoryMap& map, std::uint32_t source = 0);
    TImage(TImage&&) = default;
    TImage& operator=(TImage&&) = default;

    const std::vector<TImageRun>& Runs() const { return RunList; }
    bool Empty() const { return RunList.empty(); }
    // The lowest address that holds a byte, and one past the highest; both 0 when empty.
    std::uint64_t Lowest() const { return Empty() ? 0 : RunList.front().Start; }
    std::uint64_t End() const { return Empty() ? 0 : RunList.back().End; }

    // Where execution starts, if the image says.
    std::optional<std::uint32_t> StartAddress;

    // Adds newer's runs (newer must outlive this image) under policy; newer's start address, if
    // any, becomes this one's. Raises EOverlapConflict at the lowest address where policy forbids
    // the overlap, with this image unchanged.
    void Merge(const TImage& newer, TOverlapPolicy policy);
    // Moves every byte and the start address by delta. Raises EImageError naming the first
    // address that would leave the address space, with nothing moved.
    void Offset(std::int64_t delta);
    // Keeps only the addresses in ranges (their union); ranges need no order.
    void Crop(const std::vector<TAddressRange>& ranges);
    // Drops the addresses in ranges.
    void Exclude(const std::vector<TAddressRange>& ranges);
    // Gives byte to every address from start up to end (not included) that holds nothing.
    void FillGaps(std::uint64_t start, std::uint64_t end, std::uint8_t byte);
    // The fills one after the other: an empty address that two of them cover takes the first
    // one's byte. In n log n of the runs and fills, however many fills there are.
    void FillGaps(const std::vector<TGapFill>& fills);
    // Copies count bytes into the image's own storage and puts them at address, over whatever
    // is there; source tags them. The bytes must fit below AddressSpaceEnd.
    void Place(std::uint32_t address, const std::uint8_t* bytes, std::size_t count,
               std::uint32_t source);

    // The first address from start up to end (not included) that holds nothing; none when every
    // one holds a byte.
    std::optional<std::uint64_t> FirstGap(std::uint64_t start, std::uint64_t end) const;
    // Hands the bytes from start up to end (not included) to consume, in address order, in
    // blocks; addresses that hold nothing are passed over.
    void ForEachBlock(std::uint64_t start, std::uint64_t end,
                      const std::function<void(const std::uint8_t*, std::size_t)>& consume) const;

private:
    std::vector<TImageRun> RunList;
    std::vector<std::unique_ptr<std::uint8_t[]>> Placed;
};
