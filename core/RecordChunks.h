// How the record writers of both formats cut data into records.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Calls record(address, bytes, count) for each record of at most recordSize bytes (1 or more) of
// the length bytes at address, cut from address on. With blockSize (a power of two) other than 0,
// a record that would run past a multiple of blockSize ends there, and the next starts at it.
// Addresses wrap modulo 2^32. take(count, scratch) answers the next count bytes of the data, in
// place or copied into scratch, which has room for 256 bytes.
template <typename TTake, typename TRecord>
void ForEachRecord(std::uint32_t address, std::uint64_t length, std::int32_t recordSize,
                   std::uint32_t blockSize, TTake&& take, TRecord&& record)
{
    std::uint8_t scratch[256];
    for (std::uint64_t done = 0; done < length;) {
        const auto at = static_cast<std::uint32_t>(address + done);
        std::uint64_t count =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(recordSize), length - done);
        if (blockSize != 0)
            count = std::min<std::uint64_t>(count, blockSize - (at & (blockSize - 1)));
        const auto size = static_cast<std::size_t>(count);
        record(at, take(size, scratch), size);
        done += count;
    }
}

// The take of ForEachRecord for data held in one place, such as a page's bytes.
class TBytesInPlace {
public:
    explicit TBytesInPlace(const std::uint8_t* bytes) : Next(bytes) {}
    const std::uint8_t* operator()(std::size_t count, std::uint8_t* /*scratch*/)
    {
        const std::uint8_t* bytes = Next;
        Next += count;
        return bytes;
    }

private:
    const std::uint8_t* Next;
};
