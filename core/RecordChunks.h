// How both writers cut a page into records.
#pragma once

#include "core/MemPage.h"
#include "core/SingleRecord.h"

#include <algorithm>
#include <cstdint>

// Calls chunk(address, data, count) for each run of at most RecordDataSize bytes of the page's
// used bytes, cut from the start of the page. The address is the page's address plus the chunk's
// position, wrapping modulo 2^32.
template <typename TChunkHandler>
void ForEachRecordChunk(const TMemPage& page, TChunkHandler&& chunk)
{
    for (std::int32_t position = 0; position < page.Used; position += RecordDataSize) {
        const std::int32_t count = std::min(RecordDataSize, page.Used - position);
        chunk(page.Address + static_cast<std::uint32_t>(position), page.Data.get() + position,
              count);
    }
}
