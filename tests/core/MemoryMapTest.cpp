// The memory a file leaves: later bytes win, runs are joined, overlaps and differences are found.
#include "core/MemoryMap.h"

#include "PageHelpers.h"

#include <gtest/gtest.h>

namespace {

// One write of a map: bytes at an address. The bytes live as long as the test's table.
struct TWrite {
    std::uint32_t Address;
    std::vector<std::uint8_t> Bytes;
};

TMemoryMap MapOf(const std::vector<TWrite>& writes)
{
    TMemoryMap map;
    for (const TWrite& write : writes)
        map.Write(write.Address, write.Bytes.data(), static_cast<std::uint32_t>(write.Bytes.size()));
    return map;
}

TEST(MemoryMapTest, RangesJoinRunsInAddressOrderAndOverlapsCountEachAddressOnce)
{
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
        std::uint64_t bytes = 0;
        for (const TAddressRange& range : row.Ranges)
            bytes += range.Size();
        EXPECT_EQ(map.ByteCount(), bytes);
    }
}

TEST(MemoryMapTest, CompareFindsTheFirstDifferenceAndCountsThemAll)
{
    const std::vector<TWrite> image = {{0x100, Counting(64)}};
    const struct {
        const char* Name;
        std::vector<TWrite> A;
        std::vector<TWrite> B;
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
    std::vector<std::uint8_t> expected = Counting(16);
    expected[8] = 0xAA;
    expected[9] = 0xBB;
    EXPECT_FALSE(map.Compare(MapOf({{0x0, expected}})));
    EXPECT_EQ(map.Overlaps(), (std::vector<TAddressRange>{{0x8, 0x9}}));
}

} // namespace
