// The image of sorted runs: memory that follows the runs, not the span; operations at the edges
// of the address space; the S6 count record past 65535 records.
#include "core/Image.h"
#include "core/ImageWriter.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

TImage ImageOf(const TMemoryMap& map)
{
    return TImage(map, 0);
}

// A fill over the whole address space is one run, and crops and excludes cut it at both ends
// without a byte of storage; FirstGap finds the holes they leave.
TEST(ImageTest, AFillOverTheWholeSpaceIsOneRunCutAtBothEnds)
{
    TImage image;
    image.FillGaps(0, AddressSpaceEnd, 0xFF);
    ASSERT_EQ(image.Runs().size(), 1u);
    EXPECT_EQ(image.End(), AddressSpaceEnd);
    image.Exclude({{0, 0}, {0xFFFFFFFF, 0xFFFFFFFF}, {0x10000, 0x1FFFF}});
    image.Crop({{0, 0x7FFFFFFF}, {0xFFFF0000, 0xFFFFFFFF}});
    ASSERT_EQ(image.Runs().size(), 3u);
    EXPECT_EQ(image.Lowest(), 1u);
    EXPECT_EQ(image.End(), 0xFFFFFFFFu);
    EXPECT_EQ(image.FirstGap(0, 2), 0u);
    EXPECT_EQ(image.FirstGap(1, 0x10001), 0x10000u);
    EXPECT_EQ(image.FirstGap(0x20000, 0x80000000), std::nullopt);
    EXPECT_EQ(image.FirstGap(0x20000, 0x80000001), 0x80000000u);
    std::uint64_t fed = 0;
    image.ForEachBlock(0xFFFF0000, AddressSpaceEnd,
                       [&](const std::uint8_t* bytes, std::size_t count) {
                           fed += count;
                           EXPECT_EQ(bytes[count - 1], 0xFF);
                       });
    EXPECT_EQ(fed, 0xFFFFu);
}

// Bytes placed over a run split it; the runs of a loaded map are borrowed, not copied.
TEST(ImageTest, PlacedBytesGoOverWhatIsThereAndLoadedBytesAreBorrowed)
{
    const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    TMemoryMap map;
    map.Write(0xFFFFFFF8, data, 8);
    TImage image = ImageOf(map);
    ASSERT_EQ(image.Runs().size(), 1u);
    EXPECT_EQ(image.Runs()[0].Bytes, data);
    const std::uint8_t value[2] = {0xAA, 0xBB};
    image.Place(0xFFFFFFFB, value, 2, 1);
    ASSERT_EQ(image.Runs().size(), 3u);
    std::vector<std::uint8_t> bytes;
    image.ForEachBlock(0, AddressSpaceEnd, [&](const std::uint8_t* block, std::size_t count) {
        bytes.insert(bytes.end(), block, block + count);
    });
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3, 0xAA, 0xBB, 6, 7, 8}));
    EXPECT_EQ(image.Runs()[1].Source, 1u);
    EXPECT_THROW(image.Offset(1), EImageError);
    image.Offset(-std::int64_t{0xFFFFFFF8});
    EXPECT_EQ(image.Lowest(), 0u);
}

// 65537 records of one byte need the 24-bit count of S6.
TEST(ImageTest, ACountPast65535RecordsIsAnS6Record)
{
    TTempDir dir;
    TImage image;
    image.FillGaps(0x10000, 0x20001, 0x00);
    TImageWriteOptions options;
    options.Format = TImageFormat::SRecord;
    options.RecordSize = 1;
    options.CountRecord = true;
    TTextFile file(dir.File("out.s19"));
    WriteImage(image, file, options);
    const std::string text = ReadBytes(dir.File("out.s19"));
    EXPECT_EQ(text.substr(text.size() - 30), "S604010001F9\r\nS70500000000FA\r\n");
}

} // namespace
