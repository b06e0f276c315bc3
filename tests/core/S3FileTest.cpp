/*
 * Checks Motorola S-records from the single line up to the whole file. TSRec is tested first, on
 * parsing and formatting one line, and TS3File then on writing pages as text, loading text into
 * pages and doing both in a round trip. Most tests walk a table of literal records, so the
 * expected text does not come from the code under test. A line that cannot be used either is read
 * past, with a reason in the load report where it deserves one, or raises EConvertError and ends
 * the load.
 */
#include "core/S3File.h"
#include "runtime/Exception.h"
#include "runtime/Strings.h"

#include "FileHelpers.h"

#include <gtest/gtest.h>

namespace {

// LoadS3 takes the text of a file and gives its pages, WriteS3 takes pages and gives the text, so
// the output of one can be fed to the other.
const auto LoadS3 = LoadWith<TS3File>;
const auto WriteS3 = WriteWith<TS3File>;

// Rejected means that Parse returns false, Raises that it throws EConvertError.
enum class TOutcome { Accepted, Rejected, Raises };

struct TSRecCase {
    const char* Line;
    TOutcome Outcome;
    // This and the fields below are compared for accepted lines only, so the other rows leave them
    // at their defaults.
    std::int32_t RecType = 0;
    std::uint32_t Address = 0;
    std::vector<std::uint8_t> Data = {};
};

// The byte count covers address, data and checksum, and the checksum is the complement of the low
// byte of the sum. In S30800001000010203E1 the count 8 is 4 + 3 + 1, and 08+10+01+02+03 is 1E,
// whose complement is E1. In S30400001000 the four address bytes use up the count and leave no
// checksum, which raises. Hexadecimal digits may be lower case, the leading S may not.
const TSRecCase SRecCases[] = {
    {"S30800001000010203E1", TOutcome::Accepted, 3, 0x1000, Bytes({1, 2, 3})},
    {"S3080000ABCDABCDEF18", TOutcome::Accepted, 3, 0xABCD, Bytes({0xAB, 0xCD, 0xEF})},
    {"S3080000abcdabcdef18", TOutcome::Accepted, 3, 0xABCD, Bytes({0xAB, 0xCD, 0xEF})},
    {"S306FFFFFFFFAB52", TOutcome::Accepted, 3, 0xFFFFFFFF, Bytes({0xAB})},
    {"S30500001000EA", TOutcome::Accepted, 3, 0x1000},
    {"S1061000010203E3", TOutcome::Accepted, 1, 0x1000, Bytes({1, 2, 3})},
    {"S206123456AABBF8", TOutcome::Accepted, 2, 0x123456, Bytes({0xAA, 0xBB})},
    {"S9030000FC", TOutcome::Accepted, 9, 0x0},
    {"S804000000FB", TOutcome::Accepted, 8, 0x0},
    {"S70500000000FA", TOutcome::Accepted, 7, 0x0},
    {"S5030003F9", TOutcome::Accepted, 5, 0x3},
    {"s3080000abcdabcdef18", TOutcome::Rejected},
    {"s30800001000010203E1", TOutcome::Rejected},
    {"S30800001000010203E1 ", TOutcome::Rejected},
    {"S30800001000010203E", TOutcome::Rejected},
    {"S30800001000010203E2", TOutcome::Rejected},
    {"S0030000FC", TOutcome::Rejected},
    {"SX030000FC", TOutcome::Rejected},
    {"S 030000FC", TOutcome::Rejected},
    {"S9G30000FC", TOutcome::Rejected},
    {"S9030000FG", TOutcome::Rejected},
    {"S9030000F", TOutcome::Rejected},
    {"", TOutcome::Rejected},
    {"S30400001000", TOutcome::Raises},
    {"S2030000FC", TOutcome::Raises},
};

TEST(SRecTest, ParsesWellFormedLinesAndRaisesForOnesWithoutRoomForTheChecksum)
{
    // One record serves all rows, so Parse has to replace what the row before left: S30500001000EA
    // must bring Count back to 0 after a row with one data byte.
    TSRec record;
    for (const auto& row : SRecCases) {
        SCOPED_TRACE(row.Line);
        if (row.Outcome == TOutcome::Raises) {
            try {
                record.Parse(row.Line);
                // Reached only if Parse returns, since a throw leaves the try block first.
                ADD_FAILURE() << "no EConvertError";
            } catch (const EConvertError& error) {
                EXPECT_EQ(error.Message, "'$' is not a valid integer value");
            }
            continue;
        }
        ASSERT_EQ(record.Parse(row.Line), row.Outcome == TOutcome::Accepted);
        if (row.Outcome == TOutcome::Rejected)
            continue;
        EXPECT_EQ(record.RecType, row.RecType);
        EXPECT_EQ(record.Address, row.Address);
        // Stops the test on a wrong Count, because the next line reads that many bytes from Data.
        ASSERT_EQ(record.Count, static_cast<std::int32_t>(row.Data.size()));
        EXPECT_EQ(std::vector<std::uint8_t>(record.Data, record.Data + record.Count), row.Data);
        // Formatting gives the line back in upper case, including the checksum, so a row with
        // lower-case digits is compared in upper case.
        EXPECT_EQ(record.FormatLine(), UpperCase(row.Line));
    }
}

TEST(SRecTest, AddressSizeFollowsTheType)
{
    TSRec record;
    // Indexed by record type. The termination types match their data types: 7 has four bytes like
    // 3, 8 three like 2, and 9 two like 1.
    const std::int32_t expected[] = {2, 2, 3, 4, 2, 2, 2, 4, 3, 2};
    for (std::int32_t type = 0; type <= 9; ++type) {
        record.RecType = type;
        EXPECT_EQ(record.GetAddressSize(), expected[type]) << "type " << type;
    }
}

// Two upper-case digits per byte, high half first: 0x0D gives "0D".
std::string Digits(const std::vector<std::uint8_t>& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (auto byte : bytes) {
        text += hex[byte >> 4];
        text += hex[byte & 0xF];
    }
    return text;
}

// The termination record every S-record output ends with when its image has no start address.
const std::string S7End = "S70500000000FA\r\n";

struct TS3WriteCase {
    const char* Name;
    std::vector<TPageContent> Pages;
    std::string Text;
};

// WriteS3 puts at most 128 data bytes in a record, so the count is at most 85, which is 4 + 128 +
// 1. The 44 bytes left of 300 give 31. From 0xFFFFFFF0 the second record starts 0x80 further on,
// at 0x00000070. A page without bytes gives no record, but the termination record is still
// written.
const TS3WriteCase S3WriteCases[] = {
    {"three bytes", {{0x1000, Bytes({1, 2, 3})}}, "S30800001000010203E1\r\n" + S7End},
    {"300 bytes: 128, 128 and 44",
     {{0x20000, std::vector<std::uint8_t>(300, 0)}},
     "S38500020000" + std::string(256, '0') + "78\r\nS38500020080" + std::string(256, '0') +
         "F8\r\nS33100020100" + std::string(88, '0') + "CB\r\n" + S7End},
    {"128 zero bytes", {{0x0, std::vector<std::uint8_t>(128, 0)}},
     "S38500000000" + std::string(256, '0') + "7A\r\n" + S7End},
    {"the last address", {{0xFFFFFFFF, Bytes({0xAB})}}, "S306FFFFFFFFAB52\r\n" + S7End},
    {"chunk addresses wrap modulo 2^32",
     {{0xFFFFFFF0, std::vector<std::uint8_t>(255, 0x01)}},
     "S385FFFFFFF0" + Digits(std::vector<std::uint8_t>(128, 0x01)) + "0D\r\nS38400000070" +
         Digits(std::vector<std::uint8_t>(127, 0x01)) + "8C\r\n" + S7End},
    {"empty image", {}, S7End},
    {"empty pages", {{0x10, {}}}, S7End},
};

TEST(S3FileWriteTest, WritesExactText)
{
    for (const auto& row : S3WriteCases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(WriteS3(row.Pages), row.Text);
    }
}

// Records of another size are cut the same way, from the start of each page.
TEST(S3FileWriteTest, RecordSizeSetsTheDataBytesPerRecord)
{
    // 250 is the largest size that fits, as 4 + 250 + 1 fills the two-digit count with FF. The
    // second record then starts at 0x1000 + 250, which is 0x10FA. With size 16, 40 bytes are cut
    // into 16, 16 and 8.
    const struct {
        std::int32_t RecordSize;
        std::vector<TPageContent> Pages;
        std::string Text;
    } cases[] = {
        {16, {{0x1000, Counting(40)}},
         "S31500001000000102030405060708090A0B0C0D0E0F62\r\n"
         "S31500001010101112131415161718191A1B1C1D1E1F52\r\nS30D000010202021222324252627A6\r\n" +
             S7End},
        {1, {{0x0, Bytes({1, 2})}}, "S3060000000001F8\r\nS3060000000102F6\r\n" + S7End},
        {250, {{0x1000, std::vector<std::uint8_t>(300, 0x11)}},
         "S3FF00001000" + std::string(500, '1') + "56\r\nS337000010FA" + std::string(100, '1') +
             "6C\r\n" + S7End},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.RecordSize);
        EXPECT_EQ(WriteWithRecordSize<TS3File>(row.Pages, row.RecordSize), row.Text);
    }
}

TEST(S3FileWriteTest, WritePageBeforeRewriteWritesNothingAndAnUnclosedWriterIsAbandoned)
{
    TTempDir dir;
    TS3File early(dir.File("early.s19"));
    EXPECT_FALSE(early.WritePage(*MakePage(0, Counting(4))));
    // The output file already has content, which a writer that is never closed must not touch.
    WriteBytes(dir.File("out.s19"), "precious\r\n");
    {
        TS3File file(dir.File("out.s19"));
        file.Rewrite();
        // The block ends without a Close, so the destructor has to drop what was written.
        file.WritePage(*MakePage(0, Counting(200)));
    }
    EXPECT_EQ(ReadBytes(dir.File("out.s19")), "precious\r\n");
    // Nothing else is left in the directory: no partial output, and no early.s19 from the writer
    // that was never opened.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.s19"});
}

struct TS3LoadCase {
    const char* Name;
    std::string Text;
    std::vector<TPageContent> Pages;
};

// Records that follow on from each other share a page: three bytes at 0x1000 and four at 0x1003
// load as one page of seven. A jump in the address starts a new page, and so does the record after
// an empty one at 0x1000. Termination records do not end the load.
const TS3LoadCase S3LoadCases[] = {
    {"empty file", "", {}},
    {"S3 records with header and termination",
     "S0030000FC\r\nS30800001000010203E1\r\nS3090000100301020304D9\r\nS70500000000FA\r\n",
     {{0x1000, Bytes({1, 2, 3, 1, 2, 3, 4})}}},
    {"lower-case digits", "S3080000abcdabcdef18\n", {{0xABCD, Bytes({0xAB, 0xCD, 0xEF})}}},
    {"bad lines are skipped and reading goes on",
     "s30800001000010203E1\r\nS30800001000010203E2\r\nS30800001000010203E1 \r\n"
     "S30800001000010203E\r\nS30800001000010203E1\r\n",
     {{0x1000, Bytes({1, 2, 3})}}},
    {"records after termination records are loaded",
     "S9030000FC\r\nS804000000FB\r\nS70500000000FA\r\nS5030003F9\r\nS30800001000010203E1\r\n",
     {{0x1000, Bytes({1, 2, 3})}}},
    {"S1 and S2 data records are loaded at their own addresses",
     "S1061000010203E3\r\nS206123456AABBF8\r\n",
     {{0x1000, Bytes({1, 2, 3})}, {0x123456, Bytes({0xAA, 0xBB})}}},
    {"a zero-length S3 record opens an empty page",
     "S30500001000EA\r\nS30700002000AABB73\r\n",
     {{0x1000, {}}, {0x2000, Bytes({0xAA, 0xBB})}}},

    {"a byte order mark before the first record is dropped",
     "\xEF\xBB\xBFS30800001000010203E1\r\n",
     {{0x1000, Bytes({1, 2, 3})}}},
    {"a byte order mark anywhere else spoils its line",
     "S30800001000010203E1\r\n\xEF\xBB\xBFS3080000100301020304D9\r\n",
     {{0x1000, Bytes({1, 2, 3})}}},
};

TEST(S3FileLoadTest, BuildsTheMemoryImage)
{
    for (const auto& row : S3LoadCases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(LoadS3(row.Text), row.Pages);
    }
}

// Every reason once, and the lines a load passes over without a word.
const std::pair<const char*, const char*> SRecSkipReasons[] = {
    {"", ""},
    {"\t ", ""},
    {"S00600004844521B", ""},
    {"S0 not even a header", ""},
    {"s0030000fc", ""},
    {"S30800001000010203E1", ""},
    {"S1061000010203E3", ""},
    {"S5030003F9", ""},
    {"S9030000FC", ""},
    {"S30400001000", ""},
    {"s30800001000010203E1", "not a record"},
    {"\xEF\xBB\xBFS30800001000010203E1", "not a record"},
    {"S9030000F", "too short"},
    {"SX030000FC", "unknown record type SX"},
    {"S4030000FC", "unknown record type S4"},
    {"S9G30000FC", "not a hexadecimal digit in column 3"},
    {"S308000010000102G3E1", "not a hexadecimal digit in column 17"},
    {"S30800001000010203E1 ", "length does not match the byte count"},
    {"S30800001000010203E", "length does not match the byte count"},
    {"S30800001000010203E2", "checksum is E1, the record says E2"},
};

TEST(S3FileSkippedLinesTest, EachLineReadPastHasItsReason)
{
    // An empty reason means that the line is not reported. That holds for blank lines, for headers
    // even when malformed or in lower case, and for S30400001000, which raises in Parse instead.
    // Columns count from 1, so the G in S9G30000FC is in column 3.
    for (const auto& [line, reason] : SRecSkipReasons) {
        SCOPED_TRACE(line);
        EXPECT_EQ(SRecLineSkipReason(line), reason);
    }
}

TEST(S3FileSkippedLinesTest, ALoadReportsTheLinesItReadPastAndLoadsTheRest)
{
    TTempDir dir;
    WriteBytes(dir.File("in.s19"), "S00600004844521B\r\n\r\nS30800001000010203E2\r\n"
                                   "S30800001000010203E1\r\nS4030000FC\r\n# a comment\r\n"
                                   "S70500000000FA\r\n");
    TS3File file(dir.File("in.s19"));
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(PagesOf(file), (std::vector<TPageContent>{{0x1000, Bytes({1, 2, 3})}}));
    // Of the seven lines, 3, 5 and 6 are reported. The header and the blank line are passed over
    // silently but still counted, so the numbers match the lines of the file.
    EXPECT_EQ(file.Report().SkippedLines.Count(), 3);
    EXPECT_EQ(file.Report().SkippedLines.KeptLines(),
              (std::vector<TSkippedLine>{{3, "checksum is E1, the record says E2"},
                                         {5, "unknown record type S4"},
                                         {6, "not a record"}}));
}

TEST(S3FileLoadTest, AConversionErrorStopsTheLoadWithTheCommittedPagesAndTellsWhere)
{
    TTempDir dir;
    const std::string path = dir.File("fw.s19");
    // The third line has no checksum and raises, so the good record after it is never loaded.
    WriteBytes(path, "S30800001000010203E1\r\nS30700002000AABB73\r\nS30400001000\r\n"
                     "S30800003000010203C1\r\n");
    TS3File file(path);
    try {
        file.Open();
        ADD_FAILURE() << "no EConvertError";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message, "'$' is not a valid integer value");
        // The message is the same as from Parse alone; the load adds the file name and the line,
        // counted from 1.
        EXPECT_EQ(error.FileName, path);
        EXPECT_EQ(error.Line, 3);
    }
    // The exception leaves the file in input mode, with its pages still readable.
    EXPECT_EQ(file.Mode(), fmInput);
    // The record at 0x2000 was read without error, but its page was not yet committed when the
    // next line raised, so only the page before it is there.
    EXPECT_EQ(PagesOf(file), (std::vector<TPageContent>{{0x1000, Bytes({1, 2, 3})}}));
}

TEST(S3FileLoadTest, OpenAnswersFalseForNoFile)
{
    TTempDir dir;
    TS3File file(dir.File("missing.s19"));
    // A missing file is answered with false, not with an exception, and the mode stays closed.
    EXPECT_FALSE(file.Open());
    EXPECT_EQ(file.Mode(), fmClosed);
}

TEST(S3FileRoundTripTest, ReadWriteReadKeepsEveryByteAtItsAddress)
{
    // The second page starts where the first ends, 0x08000000 + 1024 being 0x08000400. The last
    // one runs past the top to 0x17 and so also covers the addresses of the third.
    const std::vector<TPageContent> image = {
        {0x08000000, Counting(1024)}, {0x08000400, Counting(300, 7)}, {0x00000010, Counting(5)},
        {0xFFFFFFF0, Counting(40)},
    };
    const auto first = LoadS3(WriteS3(image));
    // Loading may cut the pages differently from image, so only addresses and bytes are compared,
    // in order.
    EXPECT_EQ(Flatten(first), Flatten(image));
    // Pages that came from a load must keep their boundaries in a second round trip, so here the
    // pages themselves are compared.
    EXPECT_EQ(LoadS3(WriteS3(first)), first);
}

} // namespace
