// How both writers cut a page into records.
#pragma once

#include "core/MemPage.h"
#include "core/SingleRecord.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Calls chunk(address, data, count) for each run of at most recordSize bytes (1 or more) of the
// page's used bytes, cut from the start of the page. The address is the page's address plus the
// chunk's position, wrapping modulo 2^32.
template <typename TChunkHandler>
void ForEachRecordChunk(const TMemPage& page, std::int32_t recordSize, TChunkHandler&& chunk)
{
    for (std::int32_t position = 0; position < page.Used; position += recordSize) {
        const std::int32_t count = std::min(recordSize, page.Used - position);
        chunk(page.Address + static_cast<std::uint32_t>(position), page.Data + position,
              count);
    }
}

// Copies a chunk's bytes into a record's Data. Full chunks, nearly all of them, are copied with a
// size known when compiling, which is much quicker than a copy of any length.
inline void CopyChunk(std::uint8_t* data, const std::uint8_t* chunk, std::int32_t count)
{
    if (count == RecordDataSize)
        std::memcpy(data, chunk, RecordDataSize);
    else
        std::memcpy(data, chunk, static_cast<std::size_t>(count));
}
