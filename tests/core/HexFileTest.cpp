#include "core/HexFile.h"
#include "runtime/Exception.h"

#include "FileHelpers.h"

#include <gtest/gtest.h>

namespace {

const auto LoadHex = LoadWith<THexFile>;
const auto WriteHex = WriteWith<THexFile>;

struct THexRecCase {
    const char* Line;
    bool Accepted;
    std::int32_t RecType = 0;
    std::uint32_t Address = 0;
    std::vector<std::uint8_t> Data = {};
};

const THexRecCase HexRecCases[] = {
    {":00000001FF", true, 1, 0x0000},
    {":00000001ff", true, 1, 0x0000},
    {":00000001FF00", true, 1, 0x0000},
    {":0000000000", true, 0, 0x0000},
    {":10000000000102030405060708090A0B0C0D0E0F78", true, 0, 0x0000, Counting(16)},
    {":10000000000102030405060708090a0b0c0d0e0f78", true, 0, 0x0000, Counting(16)},
    {":020000040001F9", true, 4, 0x0000, Bytes({0x00, 0x01})},
    {":020010040001E9", true, 4, 0x0010, Bytes({0x00, 0x01})},
    {":03ABCD001122331F", true, 0, 0xABCD, Bytes({0x11, 0x22, 0x33})},
    {":00000001FE", false},
    {":00000001FF ", false},
    {" :00000001FF", false},
    {"", false},
    {":", false},
    {":000000001", false},
    {"00000001FF0", false},
    {":0500000001FF", false},
    {":00000001FG", false},
    {":0000:0001FF", false},
    {":00000001F\tF", false},
};

TEST(HexRecTest, ParsesWellFormedLinesOnly)
{
    THexRec record;
    for (const auto& row : HexRecCases) {
        SCOPED_TRACE(row.Line);
        ASSERT_EQ(record.Parse(row.Line), row.Accepted);
        if (!row.Accepted)
            continue;
        EXPECT_EQ(record.RecType, row.RecType);
        EXPECT_EQ(record.Address, row.Address);
        ASSERT_EQ(record.Count, static_cast<std::int32_t>(row.Data.size()));
        EXPECT_EQ(std::vector<std::uint8_t>(record.Data, record.Data + record.Count), row.Data);
    }
}

TEST(HexRecTest, FormatsCountAndChecksumForItsType)
{
    THexRec record;
    record.RecType = 4;
    record.Count = 2;
    record.Data[0] = 0x00;
    record.Data[1] = 0x01;
    EXPECT_EQ(THexFile::FormatLine(record), ":020000040001F9");
    record.RecType = 0;
    record.Address = 0xFFC0;
    record.Count = 0;
    EXPECT_EQ(THexFile::FormatLine(record), ":00FFC00041");
    record.RecType = 1;
    record.Address = 0;
    EXPECT_EQ(THexFile::FormatLine(record), ":00000001FF");
}

// The record writer's two shapes differ only in the leading address record and in a record that
// reaches a 64 KiB boundary.
TEST(HexRecordWriterTest, ShapesDifferOnlyWhereTheFormatLeavesAChoice)
{
    const struct {
        const char* Name;
        THexShape Shape;
        std::string Text;
    } cases[] = {
        {"conversions", ConversionHexShape,
         ":020000040000FA\r\n:04FFFE0001020304F5\r\n:00000001FF\r\n"},
        {"image", ImageHexShape,
         ":02FFFE000102FE\r\n:020000040001F9\r\n:020000000304F7\r\n:00000001FF\r\n"},
    };
    const std::uint8_t data[] = {1, 2, 3, 4};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TTempDir dir;
        TTextFile file(dir.File("out.hex"));
        file.Rewrite();
        THexRecordWriter writer(file, 16, row.Shape);
        writer.WriteData(0xFFFE, sizeof data, TBytesInPlace(data));
        writer.WriteEnd(std::nullopt);
        file.Close();
        EXPECT_EQ(ReadBytes(dir.File("out.hex")), row.Text);
    }
}

struct THexLoadCase {
    const char* Name;
    std::string Text;
    std::vector<TPageContent> Pages;
};

const std::string Data0000 = ":040000001122334452\r\n";
const std::string Data0004 = ":04000400556677883E\r\n";

const THexLoadCase HexLoadCases[] = {
    {"empty file", "", {}},
    {"only the end record", ":00000001FF\r\n", {}},
    {"the end record stops the reading",
     Data0000 + ":00000001FF\r\n" + Data0004,
     {{0x0, Bytes({0x11, 0x22, 0x33, 0x44})}}},
    {"no end record: read to the end of the file",
     Data0000 + Data0004,
     {{0x0, Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88})}}},
    {"bad lines are skipped",
     "\r\n" + Data0000 + ":00000001FE\r\n:00000001FF \r\n junk\r\n" + Data0004,
     {{0x0, Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88})}}},
    {"trailing digits after an end record",
     Data0000 + ":00000001FF00\r\n" + Data0004,
     {{0x0, Bytes({0x11, 0x22, 0x33, 0x44})}}},
    {"LF and lone CR line ends",
     ":04000000\r1122334452\n" + Data0004,
     {{0x0, Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88})}}},
    {"extended linear address",
     ":020000040001F9\r\n:10000000000102030405060708090A0B0C0D0E0F78\r\n",
     {{0x10000, Counting(16)}}},
    {"an extended linear address closes the page even when it repeats the upper address",
     Data0000 + ":020000040000FA\r\n" + Data0004,
     {{0x0, Bytes({0x11, 0x22, 0x33, 0x44})}, {0x4, Bytes({0x55, 0x66, 0x77, 0x88})}}},
    {"offset and extra bytes of an extended linear address play no part",
     ":030010040001FFE9\r\n" + Data0000,
     {{0x10000, Bytes({0x11, 0x22, 0x33, 0x44})}}},
    {"extended linear address with fewer than two bytes is passed over",
     ":020000040002F8\r\n" + Data0000 + ":0100000403F8\r\n:00000004FC\r\n" + Data0004,
     {{0x20000, Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88})}}},
    {"extended segment address: the segment base times 16 plus the load offset",
     ":020000021234B6\r\n" + Data0000,
     {{0x12340, Bytes({0x11, 0x22, 0x33, 0x44})}}},
    {"an extended segment address closes the page; a page runs on past FFFF",
     ":020000021000EC\r\n:02FFFF00AABB9B\r\n:020000022000DC\r\n:01000100CC32\r\n",
     {{0x1FFFF, Bytes({0xAA, 0xBB})}, {0x20001, Bytes({0xCC})}}},
    {"extended segment and linear addresses: whichever came last is in force",
     ":020000040003F7\r\n" + Data0000 + ":020000022000DC\r\n" + Data0004 + ":020000040001F9\r\n" +
         Data0000,
     {{0x30000, Bytes({0x11, 0x22, 0x33, 0x44})},
      {0x20004, Bytes({0x55, 0x66, 0x77, 0x88})},
      {0x10000, Bytes({0x11, 0x22, 0x33, 0x44})}}},
    {"extended segment address with fewer than two bytes is passed over",
     ":020000021000EC\r\n" + Data0000 + ":0100000220DD\r\n:00000002FE\r\n" + Data0004,
     {{0x10000, Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88})}}},
    {"start address records are read past",
     ":020000040001F9\r\n" + Data0000 +
         ":0400000300003800C1\r\n"
         ":0400000500000000F7\r\n" +
         Data0004,
     {{0x10000, Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88})}}},
    {"a byte order mark before the first record is dropped",
     "\xEF\xBB\xBF:020000040001F9\r\n" + Data0000,
     {{0x10000, Bytes({0x11, 0x22, 0x33, 0x44})}}},
    {"a byte order mark anywhere else spoils its line",
     Data0000 + "\xEF\xBB\xBF:020000040001F9\r\n" + Data0004,
     {{0x0, Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88})}}},
    {"zero-length data record opens an empty page",
     ":00100000F0\r\n" + Data0000,
     {{0x1000, {}}, {0x0, Bytes({0x11, 0x22, 0x33, 0x44})}}},
    {"Ctrl-Z at the start of a line ends the input",
     Data0000 + "\x1A" + Data0004,
     {{0x0, Bytes({0x11, 0x22, 0x33, 0x44})}}},
    {"a chunk across 64 KiB reads back where it was written",
     ":020000040000FA\r\n:02FFFF00AABB9B\r\n:020000040001F9\r\n:01000100CC32\r\n",
     {{0xFFFF, Bytes({0xAA, 0xBB})}, {0x10001, Bytes({0xCC})}}},
};

TEST(HexFileLoadTest, BuildsTheMemoryImage)
{
    for (const auto& row : HexLoadCases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(LoadHex(row.Text), row.Pages);
    }
}

// Every reason once, and the lines a load passes over without a word.
const std::pair<const char*, const char*> HexSkipReasons[] = {
    {"", ""},
    {" \t ", ""},
    {":00000001FF", ""},
    {":10000000000102030405060708090a0b0c0d0e0f78", ""},
    {":020000021000EC", ""},
    {":020000040001F9", ""},
    {":0400000300003800C1", ""},
    {":0400000500000000F7", ""},
    {"; a comment", "not a record"},
    {" :00000001FF", "not a record"},
    {"\xEF\xBB\xBF:020000040001F9", "not a record"},
    {":00000001F", "too short"},
    {":00000001FG", "not a hexadecimal digit in column 11"},
    {":00000001FF ", "not a hexadecimal digit in column 12"},
    {":0500000001FF", "length does not match the byte count"},
    {":00000001FE", "checksum is FF, the record says FE"},
    {":10000000000102030405060708090A0B0C0D0E0F79", "checksum is 78, the record says 79"},
    {":0000000AF6", "unknown record type 0A"},
    {":0100000220DD", "extended address record with fewer than two data bytes"},
    {":00000004FC", "extended address record with fewer than two data bytes"},
};

TEST(HexFileSkippedLinesTest, EachLineReadPastHasItsReason)
{
    for (const auto& [line, reason] : HexSkipReasons) {
        SCOPED_TRACE(line);
        EXPECT_EQ(HexLineSkipReason(line), reason);
    }
}

TEST(HexFileSkippedLinesTest, ALoadReportsTheLinesItReadPastAndLoadsTheRest)
{
    TTempDir dir;
    WriteBytes(dir.File("in.hex"), ":020000040001F9\r\n\r\n; a comment\r\n" + Data0000 +
                                       ":00000006FA\r\n \t\r\n:00000001FE\r\n:00000001FF\r\n"
                                       "after the end\r\n");
    THexFile file(dir.File("in.hex"));
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(PagesOf(file),
              (std::vector<TPageContent>{{0x10000, Bytes({0x11, 0x22, 0x33, 0x44})}}));
    EXPECT_EQ(file.Report().SkippedLines.Count(), 4);
    EXPECT_EQ(file.Report().SkippedLines.KeptLines(),
              (std::vector<TSkippedLine>{{3, "not a record"},
                                         {5, "unknown record type 06"},
                                         {7, "checksum is FF, the record says FE"},
                                         {9, "after the end-of-file record"}}));
}

// What a load reports beyond the lines it cannot read: lines after the end-of-file record (files
// joined with cat), characters after a checksum (the record still loads), a missing end-of-file
// record, and a universal hex, once for all its records of types 0A to 0D.
TEST(HexFileSkippedLinesTest, ALoadReportsWhatWouldOtherwiseGoUnseen)
{
    const std::string end = ":00000001FF\r\n";
    const struct {
        const char* Name;
        std::string Text;
        std::vector<TSkippedLine> Reports;
        std::vector<TPageContent> Pages;
    } cases[] = {
        {"two files joined: one report at the first line after the end; blanks and Ctrl-Z aside",
         Data0000 + end + "\r\n:020000040001F9\r\n" + Data0004 + " \r\n" + end + "\x1A\r\n",
         {{4, "after the end-of-file record, and 2 more lines after it"}},
         {{0x0, Bytes({0x11, 0x22, 0x33, 0x44})}}},
        {"one line after the end",
         Data0000 + end + "junk",
         {{3, "after the end-of-file record"}},
         {{0x0, Bytes({0x11, 0x22, 0x33, 0x44})}}},
        {"a count byte damaged from 10 to 08 whose ninth byte sums right",
         ":0800000011223344556677889401020304050607DC\r\n" + end,
         {{1, "16 characters after the checksum", false}},
         {{0x0, Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88})}}},
        {"no end-of-file record: the file may be cut short",
         Data0000 + Data0004,
         {{0, "no end-of-file record: the file may be cut short", false}},
         {{0x0, Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88})}}},
        {"a file of blank lines lacks nothing", "\r\n \r\n", {}, {}},
        {"a universal hex: one report for its records of types 0A to 0D",
         ":020000040000FA\r\n:0400000A9900C0DEBB\r\n" + Data0000 +
             ":0400000BFFFFFFFFF5\r\n:0400000D01020304E5\r\n:0400000CFFFFFFFFF4\r\n" + end,
         {{2,
           "record types 0A to 0D: the file holds images for several boards (a micro:bit "
           "universal hex); only the records of types 00 to 05 are read",
           false}},
         {{0x0, Bytes({0x11, 0x22, 0x33, 0x44})}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TTempDir dir;
        WriteBytes(dir.File("in.hex"), row.Text);
        THexFile file(dir.File("in.hex"));
        ASSERT_TRUE(file.Open());
        EXPECT_EQ(file.Report().SkippedLines.KeptLines(), row.Reports);
        EXPECT_EQ(file.Report().SkippedLines.Count(),
                  static_cast<std::int64_t>(row.Reports.size()));
        EXPECT_EQ(PagesOf(file), row.Pages);
    }
}

TEST(HexFileSkippedLinesTest, OnlyTheFirstLinesAreKeptAndTheRestCounted)
{
    TTempDir dir;
    std::string text = Data0000;
    for (int k = 0; k < 1000; ++k)
        text += "junk\n";
    WriteBytes(dir.File("in.hex"), text + Data0004 + ":00000001FF\r\n");
    THexFile file(dir.File("in.hex"));
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(file.Report().SkippedLines.Count(), 1000);
    const auto& kept = file.Report().SkippedLines.KeptLines();
    ASSERT_EQ(kept.size(), TSkippedLines::KeptLimit);
    EXPECT_EQ(kept.front(), (TSkippedLine{2, "not a record"}));
    EXPECT_EQ(kept.back().Line, static_cast<std::int64_t>(TSkippedLines::KeptLimit) + 1);
    EXPECT_EQ(PagesOf(file), (std::vector<TPageContent>{
                                 {0x0, Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88})}}));
}

TEST(HexFileLoadTest, OpenAnswersFalseForNoFileOrAFolder)
{
    TTempDir dir;
    THexFile missing(dir.File("missing.hex"));
    EXPECT_FALSE(missing.Open());
    EXPECT_EQ(missing.Mode(), fmClosed);
    THexFile folder(dir.Path().string());
    EXPECT_FALSE(folder.Open());
}

struct THexWriteCase {
    const char* Name;
    std::vector<TPageContent> Pages;
    std::string Text;
};

const THexWriteCase HexWriteCases[] = {
    {"one page above 64 KiB",
     {{0x10000, Counting(16)}},
     ":020000040001F9\r\n:10000000000102030405060708090A0B0C0D0E0F78\r\n:00000001FF\r\n"},
    {"130 zero bytes: 128 and 2",
     {{0x0, std::vector<std::uint8_t>(130, 0)}},
     ":020000040000FA\r\n:80000000" + std::string(256, '0') +
         "80\r\n:0200800000007E\r\n:00000001FF\r\n"},
    {"an extended linear address before each block change",
     {{0x0, Counting(16)}, {0x10000, Counting(16)}, {0x400, Counting(16)}},
     ":020000040000FA\r\n:10000000000102030405060708090A0B0C0D0E0F78\r\n"
     ":020000040001F9\r\n:10000000000102030405060708090A0B0C0D0E0F78\r\n"
     ":020000040000FA\r\n:10040000000102030405060708090A0B0C0D0E0F74\r\n:00000001FF\r\n"},
    {"two pages in one block share one extended linear address",
     {{0x20, Bytes({0xAB})}, {0x10, Bytes({0xCD})}},
     ":020000040000FA\r\n:01002000AB34\r\n:01001000CD22\r\n:00000001FF\r\n"},
    {"empty image", {}, ":00000001FF\r\n"},
    {"empty pages write nothing", {{0x1000, {}}, {0x20000, {}}}, ":00000001FF\r\n"},
    {"chunks are cut at 128-byte steps, not at 64 KiB",
     {{0xFFC0, std::vector<std::uint8_t>(256, 0x11)}},
     ":020000040000FA\r\n:80FFC000" + std::string(256, '1') +
         "41\r\n"
         ":020000040001F9\r\n:80004000" +
         std::string(256, '1') + "C0\r\n:00000001FF\r\n"},
};

TEST(HexFileWriteTest, WritesExactText)
{
    for (const auto& row : HexWriteCases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(WriteHex(row.Pages), row.Text);
    }
}

// Records of another size are cut the same way, from the start of each page.
TEST(HexFileWriteTest, RecordSizeSetsTheDataBytesPerRecord)
{
    const struct {
        std::int32_t RecordSize;
        std::vector<TPageContent> Pages;
        std::string Text;
    } cases[] = {
        {16,
         {{0x10, Counting(40)}},
         ":020000040000FA\r\n:10001000000102030405060708090A0B0C0D0E0F68\r\n"
         ":10002000101112131415161718191A1B1C1D1E1F58\r\n:080030002021222324252627AC\r\n"
         ":00000001FF\r\n"},
        {1,
         {{0x0, Bytes({1, 2})}},
         ":020000040000FA\r\n:0100000001FE\r\n:0100010002FC\r\n:00000001FF\r\n"},
        {255,
         {{0x0, std::vector<std::uint8_t>(300, 0x11)}},
         ":020000040000FA\r\n:FF000000" + std::string(510, '1') + "12\r\n:2D00FF00" +
             std::string(90, '1') + "D7\r\n:00000001FF\r\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.RecordSize);
        EXPECT_EQ(WriteWithRecordSize<THexFile>(row.Pages, row.RecordSize), row.Text);
    }
}

TEST(HexFileWriteTest, AChunkAcross64KiBReadsBackAtTheSameAddresses)
{
    const std::vector<TPageContent> written = {{0xFFC0, Counting(256)}};
    const auto read = LoadHex(WriteHex(written));
    EXPECT_EQ(read,
              (std::vector<TPageContent>{{0xFFC0, Counting(128)}, {0x10040, Counting(128, 128)}}));
}

TEST(HexFileWriteTest, WritePageBeforeRewriteWritesNothing)
{
    TTempDir dir;
    THexFile file(dir.File("out.hex"));
    EXPECT_FALSE(file.WritePage(*MakePage(0, Counting(4))));
    file.Close();
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

TEST(HexFileWriteTest, AWriterDestroyedBeforeCloseLeavesTheTargetAsItWas)
{
    TTempDir dir;
    WriteBytes(dir.File("out.hex"), "precious\r\n");
    {
        THexFile file(dir.File("out.hex"));
        file.Rewrite();
        file.WritePage(*MakePage(0, Counting(200)));
    }
    EXPECT_EQ(ReadBytes(dir.File("out.hex")), "precious\r\n");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.hex"});
}

TEST(HexFileRoundTripTest, ReadWriteReadKeepsEveryByteAtItsAddress)
{
    const std::vector<TPageContent> image = {
        {0x08000000, Counting(1024)}, {0x08000400, Counting(300, 7)}, {0x0000FFF0, Counting(40)},
        {0x00001000, Counting(1)},    {0xFFFFFF80, Counting(128, 3)},
    };
    const auto first = LoadHex(WriteHex(image));
    EXPECT_EQ(Flatten(first), Flatten(image));
    EXPECT_EQ(LoadHex(WriteHex(first)), first);
}

} // namespace
