#include "core/MemoryMap.h"

#include <algorithm>
#include <cstring>
#include <queue>
#include <utility>

namespace {

constexpr std::uint64_t AddressSpace = std::uint64_t{1} << 32;

// A write put in the address space, with its place in the order of writes.
struct TPlaced {
    std::uint64_t Start;
    std::uint64_t End;
    const std::uint8_t* Bytes;
    std::uint32_t Order;
};

// A write that runs past the top is placed as two: up to the top, and from 0 on.
void Place(std::vector<TPlaced>& placed, std::uint32_t address, std::uint32_t count,
           const std::uint8_t* bytes, std::uint32_t order)
{
    if (count == 0)
        return;
    const std::uint64_t end = std::uint64_t{address} + count;
    if (end <= AddressSpace) {
        placed.push_back({address, end, bytes, order});
    } else {
        placed.push_back({address, AddressSpace, bytes, order});
        placed.push_back({0, end - AddressSpace, bytes + (AddressSpace - address), order});
    }
}

// Whether the pages are sorted runs already: none empty, none past the top, each after the last.
bool AreSortedRuns(const TMemPageList& pages)
{
    std::uint64_t end = 0;
    for (std::int32_t index = 0; index < pages.Count(); ++index) {
        const TMemPage& page = *pages.GetPage(index);
        if (page.Used <= 0 || page.Address < end)
            return false;
        end = std::uint64_t{page.Address} + static_cast<std::uint64_t>(page.Used);
        if (end > AddressSpace)
            return false;
    }
    return true;
}

// Appends [start, end) to ranges in address order, joined to the last one when they touch.
void AppendJoined(std::vector<TAddressRange>& ranges, std::uint64_t start, std::uint64_t end)
{
    if (!ranges.empty() && std::uint64_t{ranges.back().Last} + 1 == start)
        ranges.back().Last = static_cast<std::uint32_t>(end - 1);
    else
        ranges.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - 1)});
}

// Sweeps the writes' starts and ends in address order. Between two such points the same writes
// cover every address, and the latest of them holds it: that stretch is a run of its bytes, and
// an overwritten range when more than one write covers it.
void Sweep(const std::vector<TPlaced>& placed, std::vector<TMemoryMap::TRun>& runs,
           std::vector<TAddressRange>& overwritten)
{
    struct TEdge {
        std::uint64_t At;
        std::uint32_t Write;
        bool Opens;
    };
    std::vector<TEdge> edges;
    edges.reserve(2 * placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        edges.push_back({placed[i].Start, static_cast<std::uint32_t>(i), true});
        edges.push_back({placed[i].End, static_cast<std::uint32_t>(i), false});
    }
    std::sort(edges.begin(), edges.end(),
              [](const TEdge& a, const TEdge& b) { return a.At < b.At; });

    // The covering writes, latest on top; a write that has ended leaves when it reaches the top.
    std::priority_queue<std::pair<std::uint32_t, std::uint32_t>> latest;
    std::vector<bool> ended(placed.size());
    std::size_t covering = 0;
    for (std::size_t e = 0; e < edges.size();) {
        const std::uint64_t at = edges[e].At;
        for (; e < edges.size() && edges[e].At == at; ++e) {
            const std::uint32_t write = edges[e].Write;
            if (edges[e].Opens) {
                ++covering;
                latest.emplace(placed[write].Order, write);
            } else {
                --covering;
                ended[write] = true;
            }
        }
        while (!latest.empty() && ended[latest.top().second])
            latest.pop();
        if (covering == 0 || e == edges.size())
            continue;
        const std::uint64_t next = edges[e].At;
        const TPlaced& top = placed[latest.top().second];
        const std::uint8_t* bytes = top.Bytes + (at - top.Start);
        if (!runs.empty() && runs.back().End == at && runs.back().Bytes + (at - runs.back().Start) == bytes)
            runs.back().End = next;
        else
            runs.push_back({at, next, bytes});
        if (covering > 1)
            AppendJoined(overwritten, at, next);
    }
}

// One side of a comparison: the run being walked and the next address of it to look at.
class TWalk {
public:
    explicit TWalk(const TMemoryMap& map) : Map(map), Count(map.RunCount())
    {
        if (Count > 0) {
            Run = Map.RunAt(0);
            At = Run.Start;
        }
    }
    bool Done() const { return Index == Count; }
    std::uint64_t RunEnd() const { return Run.End; }
    const std::uint8_t* BytesAt(std::uint64_t address) const { return Run.Bytes + (address - Run.Start); }
    // Moves on to end, into the next run when this one is used up.
    void MoveTo(std::uint64_t end)
    {
        At = end;
        if (At == Run.End && ++Index != Count) {
            Run = Map.RunAt(Index);
            At = Run.Start;
        }
    }

    std::uint64_t At = 0;

private:
    const TMemoryMap& Map;
    std::size_t Count;
    std::size_t Index = 0;
    TMemoryMap::TRun Run{};
};

} // namespace

void TMemoryMap::Write(const TMemPageList& pages)
{
    Batches.push_back({&pages, 0, 0, nullptr});
    Settled = false;
}

void TMemoryMap::Write(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t count)
{
    Batches.push_back({nullptr, address, count, bytes});
    Settled = false;
}

void TMemoryMap::Settle() const
{
    if (Settled)
        return;
    Settled = true;
    SortedPages = nullptr;
    Runs.clear();
    Overwritten.clear();
    if (Batches.size() == 1 && Batches.front().Pages && AreSortedRuns(*Batches.front().Pages)) {
        SortedPages = Batches.front().Pages;
        return;
    }
    std::vector<TPlaced> placed;
    std::uint32_t order = 0;
    for (const TBatch& batch : Batches) {
        if (!batch.Pages) {
            Place(placed, batch.Address, batch.Count, batch.Bytes, order++);
            continue;
        }
        for (std::int32_t index = 0; index < batch.Pages->Count(); ++index) {
            const TMemPage& page = *batch.Pages->GetPage(index);
            Place(placed, page.Address, static_cast<std::uint32_t>(page.Used), page.Data, order++);
        }
    }
    Sweep(placed, Runs, Overwritten);
}

std::size_t TMemoryMap::RunCount() const
{
    Settle();
    return SortedPages ? static_cast<std::size_t>(SortedPages->Count()) : Runs.size();
}

TMemoryMap::TRun TMemoryMap::RunAt(std::size_t index) const
{
    Settle();
    if (!SortedPages)
        return Runs[index];
    const TMemPage& page = *SortedPages->GetPage(static_cast<std::int32_t>(index));
    return {page.Address, std::uint64_t{page.Address} + static_cast<std::uint64_t>(page.Used), page.Data};
}

std::vector<TAddressRange> TMemoryMap::Ranges() const
{
    std::vector<TAddressRange> ranges;
    for (std::size_t index = 0; index < RunCount(); ++index) {
        const TRun run = RunAt(index);
        AppendJoined(ranges, run.Start, run.End);
    }
    return ranges;
}

std::uint64_t TMemoryMap::ByteCount() const
{
    std::uint64_t count = 0;
    for (std::size_t index = 0; index < RunCount(); ++index) {
        const TRun run = RunAt(index);
        count += run.End - run.Start;
    }
    return count;
}

std::vector<TAddressRange> TMemoryMap::Overlaps() const
{
    Settle();
    return Overwritten;
}

std::optional<TMapDifference> TMemoryMap::Compare(const TMemoryMap& other) const
{
    TWalk a(*this);
    TWalk b(other);
    std::optional<TMapDifference> difference;
    const auto differ = [&](std::uint64_t address, std::optional<std::uint8_t> inA,
                            std::optional<std::uint8_t> inB, std::uint64_t count) {
        if (!difference)
            difference = TMapDifference{static_cast<std::uint32_t>(address), inA, inB, 0};
        difference->Count += count;
    };
    while (!a.Done() || !b.Done()) {
        if (b.Done() || (!a.Done() && a.At < b.At)) { // only A holds these addresses
            const std::uint64_t end = b.Done() ? a.RunEnd() : std::min(a.RunEnd(), b.At);
            differ(a.At, *a.BytesAt(a.At), std::nullopt, end - a.At);
            a.MoveTo(end);
        } else if (a.Done() || b.At < a.At) { // only B
            const std::uint64_t end = a.Done() ? b.RunEnd() : std::min(b.RunEnd(), a.At);
            differ(b.At, std::nullopt, *b.BytesAt(b.At), end - b.At);
            b.MoveTo(end);
        } else { // both, from the same address on
            const std::uint64_t end = std::min(a.RunEnd(), b.RunEnd());
            const auto length = static_cast<std::size_t>(end - a.At);
            const std::uint8_t* bytesA = a.BytesAt(a.At);
            const std::uint8_t* bytesB = b.BytesAt(b.At);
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
