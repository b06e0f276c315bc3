// The memory a file leaves: later bytes win, runs are joined, overlaps and differences are found.
#include "core/MemoryMap.h"

#include "PageHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

// One write of a map: bytes at an address. The bytes live as long as the test's table.
struct TWrite {
    std::uint32_t Address;
    std::vector<std::uint8_t> Bytes;
};

// Writes go in table order, so a later entry replaces the bytes of an earlier one at the same
// address. The tables below rely on that.
TMemoryMap MapOf(const std::vector<TWrite>& writes)
{
    TMemoryMap map;
    for (const TWrite& write : writes)
        map.Write(write.Address, write.Bytes.data(), static_cast<std::uint32_t>(write.Bytes.size()));
    return map;
}

TEST(MemoryMapTest, RangesJoinRunsInAddressOrderAndOverlapsCountEachAddressOnce)
{
    // Both ends of a range are inclusive. Sixteen bytes at 0x0 and sixteen at 0x8 cover 0x0 to
    // 0x17 and overlap at 0x8 to 0xF. Four bytes at 0xFFFFFFFE go on at 0x0 and 0x1, which gives
    // two ranges, listed from the low address up and not joined across the top.
    const struct {
        const char* Name;
        std::vector<TWrite> Writes;
        std::vector<TAddressRange> Ranges;
        std::vector<TAddressRange> Overlaps;
    } cases[] = {
        {"nothing", {}, {}, {}},
        {"touching runs join, out of order", {{0x10, Counting(16)}, {0x0, Counting(16)}},
         {{0x0, 0x1F}}, {}},
        {"a gap", {{0x0, Counting(16)}, {0x20, Counting(16)}}, {{0x0, 0xF}, {0x20, 0x2F}}, {}},
        {"an overlap", {{0x0, Counting(16)}, {0x8, Counting(16)}}, {{0x0, 0x17}}, {{0x8, 0xF}}},
        {"written three times", {{0x0, Counting(4)}, {0x0, Counting(4)}, {0x1, Counting(2)}},
         {{0x0, 0x3}}, {{0x0, 0x3}}},
        {"inside an earlier run", {{0x0, Counting(16)}, {0x4, Counting(2)}}, {{0x0, 0xF}},
         {{0x4, 0x5}}},
        {"past the top wraps to 0", {{0xFFFFFFFE, Counting(4)}},
         {{0x0, 0x1}, {0xFFFFFFFE, 0xFFFFFFFF}}, {}},
        {"empty writes hold nothing", {{0x100, {}}, {0x0, Counting(1)}}, {{0x0, 0x0}}, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        const TMemoryMap map = MapOf(row.Writes);
        EXPECT_EQ(map.Ranges(), row.Ranges);
        EXPECT_EQ(map.Overlaps(), row.Overlaps);
        // The expected count comes from the joined ranges, so an address written twice counts
        // once: the "an overlap" row writes 32 bytes but holds 24.
        std::uint64_t bytes = 0;
        for (const TAddressRange& range : row.Ranges)
            bytes += range.Size();
        EXPECT_EQ(map.ByteCount(), bytes);
    }
}

TEST(MemoryMapTest, CompareFindsTheFirstDifferenceAndCountsThemAll)
{
    // The bytes 0 to 63 at 0x100 to 0x13F, so each byte equals its offset: 0x114 holds 20. That is
    // where the expected InA and InB values come from.
    const std::vector<TWrite> image = {{0x100, Counting(64)}};
    const struct {
        const char* Name;
        std::vector<TWrite> A;
        std::vector<TWrite> B;
        // Empty when the maps agree. Otherwise it gives the lowest differing address, the byte on
        // each side (nullopt where that map holds none) and the number of differing addresses. An
        // address held by one map alone counts as a difference.
        std::optional<TMapDifference> Difference;
    } cases[] = {
        {"cut differently", image, {{0x120, Counting(32, 32)}, {0x100, Counting(32)}}, {}},
        {"the last write wins", {{0x100, Counting(64)}, {0x110, Bytes({0xEE})}, {0x110, Bytes({0x10})}},
         image, {}},
        {"both empty", {}, {}, {}},
        {"a flipped byte", image, {{0x100, Counting(20)}, {0x114, Bytes({0xFF})}, {0x115, Counting(43, 21)}},
         TMapDifference{0x114, 20, 0xFF, 1}},
        {"an overwritten byte", {{0x100, Counting(64)}, {0x13F, Bytes({0})}}, image,
         TMapDifference{0x13F, 0, 63, 1}},
        {"only in A", {{0x0, Bytes({7, 8})}, {0x100, Counting(64)}}, image,
         TMapDifference{0x0, 7, std::nullopt, 2}},
        {"only in B, and a different byte", {{0x100, Counting(63)}, {0x200, Bytes({1})}},
         {{0x100, Counting(64)}, {0x200, Bytes({2})}}, TMapDifference{0x13F, std::nullopt, 63, 2}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        const auto difference = MapOf(row.A).Compare(MapOf(row.B));
        // This has to stop the test on a mismatch, because the checks below dereference both
        // optionals.
        ASSERT_EQ(difference.has_value(), row.Difference.has_value());
        if (!difference)
            continue;
        EXPECT_EQ(difference->Address, row.Difference->Address);
        EXPECT_EQ(difference->InA, row.Difference->InA);
        EXPECT_EQ(difference->InB, row.Difference->InB);
        EXPECT_EQ(difference->Count, row.Difference->Count);
    }
}

TEST(MemoryMapTest, PagesAreWrittenInListOrder)
{
    TMemPageList pages;
    AddPage(pages, 0x0, Counting(16));
    AddPage(pages, 0x8, Bytes({0xAA, 0xBB}));
    TMemoryMap map;
    map.Write(pages);
    // The second page lies inside the first, so its two bytes replace 8 and 9 at offsets 8 and 9.
    // Writing the pages the other way round would leave Counting(16) intact.
    std::vector<std::uint8_t> expected = Counting(16);
    expected[8] = 0xAA;
    expected[9] = 0xBB;
    EXPECT_FALSE(map.Compare(MapOf({{0x0, expected}})));
    EXPECT_EQ(map.Overlaps(), (std::vector<TAddressRange>{{0x8, 0x9}}));
}

// Maps built from random pages agree with a byte-by-byte model: the later page wins, an address
// written twice is an overlap. Half the lists are in address order without overlaps, which the map
// walks as they are; the others, out of order, overlapping or wrapping past the top, are swept.
TEST(MemoryMapTest, AgreesWithAByteByByteModel)
{
    // The fixed seed gives the same pages on every run, so a failing round can be repeated by its
    // number.
    std::mt19937 random(20261214);
    const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const bool sorted = round % 2 == 0;
        const std::uint32_t base = round % 10 == 1 ? 0xFFFFFF00u : below(0x1000);
        TMemPageList pages;
        std::map<std::uint32_t, std::uint8_t> model;
        std::map<std::uint32_t, int> writes;
        std::uint32_t address = base;
        for (int page = 0, count = 1 + static_cast<int>(below(12)); page < count; ++page) {
            // One to 40 bytes, so no page is empty.
            std::vector<std::uint8_t> bytes(1 + below(40));
            // Only the values 0 to 3 occur, so overlapping pages often write the same value twice.
            // That still has to count as an overlap.
            for (auto& byte : bytes)
                byte = static_cast<std::uint8_t>(below(4));
            // Up to twelve pages start within 200 bytes of base, in no order, so many of them
            // overlap.
            if (!sorted)
                address = base + below(200);
            AddPage(pages, address, bytes);
            for (std::size_t k = 0; k < bytes.size(); ++k) {
                const auto at = static_cast<std::uint32_t>(address + k);
                model[at] = bytes[k];
                ++writes[at];
            }
            // A gap of 0 to 2 bytes before the next page: 0 makes the pages touch, so their runs
            // must join, and 1 or 2 keeps them apart. An unsorted round picks a new address
            // instead.
            address += static_cast<std::uint32_t>(bytes.size()) + below(3);
        }
        TMemoryMap map;
        map.Write(pages);

        TMemoryMap expected;
        std::vector<TAddressRange> overlaps;
        // The model is walked in ascending address order, which lets overlaps be collected in one
        // pass.
        for (const auto& [at, byte] : model) {
            // One write per address, each address once, so this map never has to settle an overlap
            // itself.
            expected.Write(at, &byte, 1);
            if (writes[at] > 1) {
                // An address right after the last range extends it, any other starts a new one: 5,
                // 6 and 9 give 5 to 6 and 9 to 9.
                if (!overlaps.empty() && overlaps.back().Last + 1 == at)
                    overlaps.back().Last = at;
                else
                    overlaps.push_back({at, at});
            }
        }
        // Compared both ways, so a byte missing from either map shows whichever side it is on.
        EXPECT_FALSE(map.Compare(expected));
        EXPECT_FALSE(expected.Compare(map));
        EXPECT_EQ(map.Ranges(), expected.Ranges());
        EXPECT_EQ(map.ByteCount(), model.size());
        EXPECT_EQ(map.Overlaps(), overlaps);
    }
}

} // namespace
