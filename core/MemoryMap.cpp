#include "core/MemoryMap.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr std::uint64_t AddressSpace = std::uint64_t{1} << 32;

// Ranges of a map of disjoint [start, end) ranges, the touching ones joined.
template <typename TRanges, typename TEndOf>
std::vector<TAddressRange> JoinedRanges(const TRanges& ranges, TEndOf endOf)
{
    std::vector<TAddressRange> joined;
    std::uint64_t lastEnd = 0;
    for (const auto& entry : ranges) {
        const std::uint64_t end = endOf(entry.second);
        if (!joined.empty() && lastEnd == entry.first)
            joined.back().Last = static_cast<std::uint32_t>(end - 1);
        else
            joined.push_back({static_cast<std::uint32_t>(entry.first),
                              static_cast<std::uint32_t>(end - 1)});
        lastEnd = end;
    }
    return joined;
}

// One side of a comparison: the segment being walked and the next address of it to look at.
template <typename TSegments>
struct TWalk {
    typename TSegments::const_iterator Segment;
    typename TSegments::const_iterator End;
    std::uint64_t At = 0;

    TWalk(const TSegments& segments) : Segment(segments.begin()), End(segments.end())
    {
        if (Segment != End)
            At = Segment->first;
    }
    bool Done() const { return Segment == End; }
    std::uint64_t SegmentEnd() const { return Segment->second.End; }
    std::uint8_t Byte(std::uint64_t address) const
    {
        return Segment->second.Bytes[address - Segment->first];
    }
    // Moves on to end, into the next segment when this one is used up.
    void MoveTo(std::uint64_t end)
    {
        At = end;
        if (At == SegmentEnd() && ++Segment != End)
            At = Segment->first;
    }
};

} // namespace

void TMemoryMap::Write(const TMemPageList& pages)
{
    for (std::int32_t index = 0; index < pages.Count(); ++index) {
        const TMemPage& page = *pages.GetPage(index);
        Write(page.Address, page.Data, static_cast<std::uint32_t>(page.Used));
    }
}

void TMemoryMap::Write(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t count)
{
    const std::uint64_t end = std::uint64_t{address} + count;
    if (end <= AddressSpace) {
        WriteSegment(address, end, bytes);
    } else {
        const auto below = static_cast<std::uint32_t>(AddressSpace - address);
        WriteSegment(address, AddressSpace, bytes);
        WriteSegment(0, end - AddressSpace, bytes + below);
    }
}

// The segments that [start, end) covers are cut back to what lies outside it; the bytes they
// held there were written before and are now overwritten.
void TMemoryMap::WriteSegment(std::uint64_t start, std::uint64_t end, const std::uint8_t* bytes)
{
    if (start == end)
        return;
    auto at = Segments.upper_bound(start);
    if (at != Segments.begin() && std::prev(at)->second.End > start)
        --at;
    while (at != Segments.end() && at->first < end) {
        const std::uint64_t segmentStart = at->first;
        const TSegment segment = at->second;
        AddOverlap(std::max(segmentStart, start), std::min(segment.End, end));
        at = Segments.erase(at);
        if (segmentStart < start)
            Segments.emplace(segmentStart, TSegment{start, segment.Bytes});
        if (segment.End > end)
            at = Segments.emplace(end, TSegment{segment.End, segment.Bytes + (end - segmentStart)})
                     .first;
    }
    Segments.emplace_hint(at, start, TSegment{end, bytes});
}

void TMemoryMap::AddOverlap(std::uint64_t start, std::uint64_t end)
{
    auto at = Overwritten.upper_bound(start);
    if (at != Overwritten.begin() && std::prev(at)->second >= start) {
        --at;
        start = at->first;
    }
    while (at != Overwritten.end() && at->first <= end) {
        end = std::max(end, at->second);
        at = Overwritten.erase(at);
    }
    Overwritten.emplace_hint(at, start, end);
}

std::vector<TAddressRange> TMemoryMap::Ranges() const
{
    return JoinedRanges(Segments, [](const TSegment& segment) { return segment.End; });
}

std::uint64_t TMemoryMap::ByteCount() const
{
    std::uint64_t count = 0;
    for (const auto& [start, segment] : Segments)
        count += segment.End - start;
    return count;
}

std::vector<TAddressRange> TMemoryMap::Overlaps() const
{
    return JoinedRanges(Overwritten, [](std::uint64_t end) { return end; });
}

std::optional<TMapDifference> TMemoryMap::Compare(const TMemoryMap& other) const
{
    TWalk<TSegments> a(Segments);
    TWalk<TSegments> b(other.Segments);
    std::optional<TMapDifference> difference;
    const auto differ = [&](std::uint64_t address, std::optional<std::uint8_t> inA,
                            std::optional<std::uint8_t> inB, std::uint64_t count) {
        if (!difference)
            difference = TMapDifference{static_cast<std::uint32_t>(address), inA, inB, 0};
        difference->Count += count;
    };
    while (!a.Done() || !b.Done()) {
        if (b.Done() || (!a.Done() && a.At < b.At)) { // only A holds these addresses
            const std::uint64_t end = b.Done() ? a.SegmentEnd() : std::min(a.SegmentEnd(), b.At);
            differ(a.At, a.Byte(a.At), std::nullopt, end - a.At);
            a.MoveTo(end);
        } else if (a.Done() || b.At < a.At) { // only B
            const std::uint64_t end = a.Done() ? b.SegmentEnd() : std::min(b.SegmentEnd(), a.At);
            differ(b.At, std::nullopt, b.Byte(b.At), end - b.At);
            b.MoveTo(end);
        } else { // both, from the same address on
            const std::uint64_t end = std::min(a.SegmentEnd(), b.SegmentEnd());
            const auto length = static_cast<std::size_t>(end - a.At);
            const std::uint8_t* bytesA = &a.Segment->second.Bytes[a.At - a.Segment->first];
            const std::uint8_t* bytesB = &b.Segment->second.Bytes[b.At - b.Segment->first];
            if (std::memcmp(bytesA, bytesB, length) != 0) {
                for (std::size_t k = 0; k < length; ++k) {
                    if (bytesA[k] != bytesB[k])
                        differ(a.At + k, bytesA[k], bytesB[k], 1);
                }
            }
            a.MoveTo(end);
            b.MoveTo(end);
        }
    }
    return difference;
}
