/*
 * Edits a memory image held as a list of runs in address order that never overlap, each pointing
 * at stored bytes or standing for one repeated fill byte. Merging and placing lay one list over
 * another: Subtract cuts away what is hidden, and Interleave joins the rest in order. Cropping and
 * excluding are a Subtract alone, while gap filling adds runs between those present. Cutting a run
 * moves its limits and pointer but copies no bytes, so the storage behind the runs must outlive
 * them.
 */
#include "core/Image.h"

#include "runtime/Strings.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>

namespace {

// Addresses Start up to End (not included).
struct TSpan {
    // 64 bits wide because the end is exclusive: a span that holds 0xFFFFFFFF ends at 0x100000000.
    std::uint64_t Start;
    std::uint64_t End;
};

// Needs start and end within run. The piece shares the run's bytes: cutting 0x100-0x200 at 0x140
// moves the pointer on by 0x40. A fill run has no pointer to move and keeps its fill byte.
TImageRun Slice(const TImageRun& run, std::uint64_t start, std::uint64_t end)
{
    TImageRun slice = run;
    slice.Start = start;
    slice.End = end;
    if (run.Bytes)
        slice.Bytes = run.Bytes + (start - run.Start);
    return slice;
}

// The pieces of runs that lie outside every span of cut; both in address order, disjoint.
template <typename TCut>
std::vector<TImageRun> Subtract(const std::vector<TImageRun>& runs, const std::vector<TCut>& cut)
{
    std::vector<TImageRun> kept;
    std::size_t first = 0;
    for (const TImageRun& run : runs) {
        // A cut that ends before this run cannot meet a later one either, so it is dropped for
        // good.
        while (first < cut.size() && cut[first].End <= run.Start)
            ++first;
        std::uint64_t at = run.Start;
        // Walks with its own index, since a cut that reaches past this run may also meet the next.
        // Run 0x100-0x200 with cut 0x140-0x160 leaves 0x100-0x140 and 0x160-0x200.
        for (std::size_t k = first; at < run.End; ++k) {
            if (k == cut.size() || cut[k].Start >= run.End) {
                kept.push_back(Slice(run, at, run.End));
                break;
            }
            if (cut[k].Start > at)
                kept.push_back(Slice(run, at, cut[k].Start));
            at = std::max(at, cut[k].End);
        }
    }
    return kept;
}

// Two lists of runs in address order, disjoint from each other, as one.
std::vector<TImageRun> Interleave(const std::vector<TImageRun>& a, const std::vector<TImageRun>& b)
{
    std::vector<TImageRun> all;
    all.reserve(a.size() + b.size());
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(all),
               [](const TImageRun& x, const TImageRun& y) { return x.Start < y.Start; });
    return all;
}

// top's runs, and bottom's where top holds nothing.
std::vector<TImageRun> Overlay(const std::vector<TImageRun>& top,
                               const std::vector<TImageRun>& bottom)
{
    return Interleave(top, Subtract(bottom, top));
}

// The union of ranges as spans in address order, touching ones joined.
std::vector<TSpan> SpansOf(const std::vector<TAddressRange>& ranges)
{
    std::vector<TSpan> spans;
    for (const TAddressRange& range : ranges)
        spans.push_back({range.First, std::uint64_t{range.Last} + 1});
    std::sort(spans.begin(), spans.end(),
              [](const TSpan& a, const TSpan& b) { return a.Start < b.Start; });
    std::vector<TSpan> joined;
    for (const TSpan& span : spans) {
        // Ranges 0x00-0x0F and 0x10-0x1F become the spans 0x00-0x10 and 0x10-0x20, which touch and
        // join. The maximum keeps the longer end when a span lies inside the one before.
        if (!joined.empty() && span.Start <= joined.back().End)
            joined.back().End = std::max(joined.back().End, span.End);
        else
            joined.push_back(span);
    }
    return joined;
}

// The address space outside spans.
std::vector<TSpan> Complement(const std::vector<TSpan>& spans)
{
    std::vector<TSpan> outside;
    std::uint64_t at = 0;
    for (const TSpan& span : spans) {
        if (span.Start > at)
            outside.push_back({at, span.Start});
        at = span.End;
    }
    if (at < AddressSpaceEnd)
        outside.push_back({at, AddressSpaceEnd});
    return outside;
}

// The first address from start up to end (not included) where a and b hold different bytes.
std::optional<std::uint64_t> FirstDifference(const TImageRun& a, const TImageRun& b,
                                             std::uint64_t start, std::uint64_t end)
{
    // Settles the common case of equal stored bytes in one call. The loop below finds where they
    // differ, and also compares fill runs, which have no bytes to hand to memcmp.
    if (a.Bytes && b.Bytes &&
        std::memcmp(a.Bytes + (start - a.Start), b.Bytes + (start - b.Start), end - start) == 0)
        return std::nullopt;
    for (std::uint64_t address = start; address < end; ++address) {
        if (a.At(address) != b.At(address))
            return address;
    }
    return std::nullopt;
}

// The lowest address where a merge of newer into older under policy conflicts.
void CheckOverlaps(const std::vector<TImageRun>& older, const std::vector<TImageRun>& newer,
                   TOverlapPolicy policy)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < older.size() && j < newer.size()) {
        const TImageRun& a = older[i];
        const TImageRun& b = newer[j];
        const std::uint64_t start = std::max(a.Start, b.Start);
        const std::uint64_t end = std::min(a.End, b.End);
        if (start < end) {
            const std::optional<std::uint64_t> conflict =
                policy == TOverlapPolicy::Error ? start : FirstDifference(a, b, start, end);
            if (conflict)
                throw EOverlapConflict(static_cast<std::uint32_t>(*conflict),
                                       Slice(a, *conflict, end), Slice(b, *conflict, end));
        }
        // The run that ends first cannot meet anything further in the other list. Overlaps are
        // thus visited in ascending order, and the first conflict found is the lowest.
        if (a.End <= b.End)
            ++i;
        else
            ++j;
    }
}

} // namespace

std::string Hex8(std::uint64_t address)
{
    std::string text = "0x";
    return text.append(IntToHex(static_cast<std::uint32_t>(address), 8));
}

// Both runs must hold address, because their bytes are read here; the exception then needs neither
// image.
EOverlapConflict::EOverlapConflict(std::uint32_t address, const TImageRun& older,
                                   const TImageRun& newer)
    : EImageError("overlap at " + Hex8(address)), Address(address), OlderSource(older.Source),
      NewerSource(newer.Source), OlderByte(older.At(address)), NewerByte(newer.At(address))
{
}

TImage::TImage(const TMemoryMap& map, std::uint32_t source)
{
    // The runs point into the map instead of copying it, so its bytes must stay in place while the
    // image uses them.
    RunList.reserve(map.RunCount());
    for (std::size_t index = 0; index < map.RunCount(); ++index) {
        const TMemoryMap::TRun run = map.RunAt(index);
        RunList.push_back({run.Start, run.End, run.Bytes, 0, source});
    }
}

void TImage::Merge(const TImage& newer, TOverlapPolicy policy)
{
    // Checked before anything changes, so a conflict leaves the image as it was. After a pass, the
    // overlaps hold equal bytes or do not exist, and the order of laying over cannot change a
    // byte.
    if (policy == TOverlapPolicy::Error || policy == TOverlapPolicy::Identical)
        CheckOverlaps(RunList, newer.RunList, policy);
    if (policy == TOverlapPolicy::First)
        RunList = Overlay(RunList, newer.RunList);
    else
        RunList = Overlay(newer.RunList, RunList);
    // Applies under every policy, First included; without a start address in newer, the present
    // one stays.
    if (newer.StartAddress)
        StartAddress = newer.StartAddress;
}

// Makes all its checks before the first change, so a refused move leaves runs and start address
// alone. The sums are signed, so that a result below 0 shows as negative instead of wrapping.
void TImage::Offset(std::int64_t delta)
{
    const auto moved = [delta](std::uint64_t address) {
        return static_cast<std::int64_t>(address) + delta;
    };
    const std::string by = (delta < 0 ? " - " : " + ") + Hex8(delta < 0 ? -delta : delta);
    if (!Empty() && moved(Lowest()) < 0)
        throw EImageError(Hex8(Lowest()) + by + " is below address 0");
    // The end is exclusive and may equal the limit, whereas a start address must lie below it. The
    // message names the last byte, since Hex8 keeps 32 bits and would show an end of 0x100000000
    // as 0x00000000.
    if (!Empty() && moved(End()) > static_cast<std::int64_t>(AddressSpaceEnd))
        throw EImageError(Hex8(End() - 1) + by + " is past 0xFFFFFFFF");
    if (StartAddress && (moved(*StartAddress) < 0 ||
                         moved(*StartAddress) >= static_cast<std::int64_t>(AddressSpaceEnd)))
        throw EImageError("start address " + Hex8(*StartAddress) + by +
                          " is outside 0x00000000-0xFFFFFFFF: give --start ADDR or --no-start");
    for (TImageRun& run : RunList) {
        run.Start = static_cast<std::uint64_t>(moved(run.Start));
        run.End = static_cast<std::uint64_t>(moved(run.End));
    }
    if (StartAddress)
        StartAddress = static_cast<std::uint32_t>(moved(*StartAddress));
}

void TImage::Crop(const std::vector<TAddressRange>& ranges)
{
    // With no ranges the complement is the whole address space, and no run is left.
    RunList = Subtract(RunList, Complement(SpansOf(ranges)));
}

void TImage::Exclude(const std::vector<TAddressRange>& ranges)
{
    RunList = Subtract(RunList, SpansOf(ranges));
}

void TImage::FillGaps(std::uint64_t start, std::uint64_t end, std::uint8_t byte)
{
    FillGaps({{start, end, byte}});
}

// The addresses that hold a byte, or that an earlier fill gave one, are kept as disjoint spans
// (start to end) in a map: each fill walks only the spans it meets, takes the gaps between them
// and joins them into one span, so that a span is walked once before it is joined away.
void TImage::FillGaps(const std::vector<TGapFill>& fills)
{
    std::map<std::uint64_t, std::uint64_t> covered;
    for (const TImageRun& run : RunList) {
        if (!covered.empty() && std::prev(covered.end())->second == run.Start)
            std::prev(covered.end())->second = run.End;
        else
            covered.emplace_hint(covered.end(), run.Start, run.End);
    }
    std::vector<TImageRun> filled;
    for (const TGapFill& fill : fills) {
        if (fill.Start >= fill.End)
            continue;
        // Finds the first span that starts after the fill does, then steps back if the one before
        // reaches into the fill.
        auto span = covered.upper_bound(fill.Start);
        if (span != covered.begin() && std::prev(span)->second > fill.Start)
            --span;
        std::uint64_t at = fill.Start;
        TSpan joined{fill.Start, fill.End};
        // A span that starts right at the fill's end is taken too, so that it joins. Fill
        // 0x00-0x30 over span 0x10-0x20 yields gaps 0x00-0x10 here and 0x20-0x30 after the loop,
        // and one span 0x00-0x30.
        while (span != covered.end() && span->first <= fill.End) {
            if (span->first > at)
                filled.push_back({at, span->first, nullptr, fill.Byte, 0});
            at = std::max(at, span->second);
            joined = {std::min(joined.Start, span->first), std::max(joined.End, span->second)};
            span = covered.erase(span);
        }
        if (at < fill.End)
            filled.push_back({at, fill.End, nullptr, fill.Byte, 0});
        // Later fills see these addresses as taken, so where fills overlap the earlier one's byte
        // stays.
        covered.emplace(joined.Start, joined.End);
    }
    // The fills may come in any order, but Interleave needs its lists sorted.
    std::sort(filled.begin(), filled.end(),
              [](const TImageRun& a, const TImageRun& b) { return a.Start < b.Start; });
    RunList = Interleave(RunList, filled);
}

void TImage::Place(std::uint32_t address, const std::uint8_t* bytes, std::size_t count,
                   std::uint32_t source)
{
    if (count == 0)
        return;
    auto copy = std::make_unique<std::uint8_t[]>(count);
    std::memcpy(copy.get(), bytes, count);
    const std::vector<TImageRun> placed{
        {address, address + std::uint64_t{count}, copy.get(), 0, source}};
    // Hands over ownership of the copy, so the caller's buffer is free again. The array itself
    // stays where it is on the heap, which keeps the pointer already stored in the run valid.
    Placed.push_back(std::move(copy));
    RunList = Overlay(placed, RunList);
}

std::optional<std::uint64_t> TImage::FirstGap(std::uint64_t start, std::uint64_t end) const
{
    // Runs that do not overlap have ascending ends too, which lets a binary search find the first
    // one ending after start. Touching runs leave no gap: with 0x100-0x180 and 0x180-0x200, a
    // search of 0x100-0x240 answers 0x200.
    auto run = std::lower_bound(RunList.begin(), RunList.end(), start,
                                [](const TImageRun& r, std::uint64_t at) { return r.End <= at; });
    for (std::uint64_t at = start; at < end; ++run) {
        if (run == RunList.end() || run->Start > at)
            return at;
        at = run->End;
    }
    return std::nullopt;
}

// Gaps are passed over without a call, and consume is given no addresses; a caller that needs the
// bytes to be contiguous can ask FirstGap beforehand.
void TImage::ForEachBlock(
    std::uint64_t start, std::uint64_t end,
    const std::function<void(const std::uint8_t*, std::size_t)>& consume) const
{
    // Bounds the memory for a fill run of any length: 0x18000 fill bytes arrive as calls of
    // 0x10000 and 0x8000 from one buffer, whose contents the next fill run replaces.
    constexpr std::size_t FillBlock = 64 * 1024;
    std::vector<std::uint8_t> fill;
    auto run = std::lower_bound(RunList.begin(), RunList.end(), start,
                                [](const TImageRun& r, std::uint64_t at) { return r.End <= at; });
    for (; run != RunList.end() && run->Start < end; ++run) {
        const std::uint64_t from = std::max(start, run->Start);
        const std::uint64_t to = std::min(end, run->End);
        if (run->Bytes) {
            consume(run->Bytes + (from - run->Start), static_cast<std::size_t>(to - from));
            continue;
        }
        fill.assign(FillBlock, run->Fill);
        for (std::uint64_t at = from; at < to; at += FillBlock)
            consume(fill.data(),
                    static_cast<std::size_t>(std::min<std::uint64_t>(FillBlock, to - at)));
    }
}
