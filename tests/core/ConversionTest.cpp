/*
 * Converts Intel HEX to S-records and back through real files in a temporary folder, and compares
 * the output byte for byte. Most tests walk a table of rows, each with a direction, an input and
 * what must come out. ConvertFile answers with true, false or an exception, while RunConversion
 * returns a result that also tells the outcome and the lines read past. Where a conversion must
 * not write, an older output is often put in place first; the test then checks that it is
 * unchanged and that the folder holds no extra file. Generated long inputs serve the progress and
 * cancel tests.
 */
#include "core/Conversion.h"
#include "core/HexFile.h"
#include "runtime/Exception.h"
#include "runtime/StreamBuffers.h"

#include "FailingAllocation.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

// A conversion that fails, writing nothing, on any line read past.
const TConversionOptions Refusing = [] {
    // Built in a lambda called at once, so that the shared options can be const although one
    // member differs from its default.
    TConversionOptions options;
    options.SkippedLinePolicy = TSkippedLinePolicy::Refuse;
    return options;
}();

// Both names are fixture files; the expected one is compared as raw bytes, so its line ends count
// too.
struct TFixtureCase {
    TDirection Direction;
    const char* Input;
    const char* Expected;
};

const TFixtureCase FixtureCases[] = {
    {TDirection::HexToSRec, "sample.hex", "sample.hex.s19"},
    {TDirection::SRecToHex, "sample.srec", "sample.srec.hex"},
    // made by objcopy: extended segment address records, and a start segment address
    {TDirection::HexToSRec, "objcopy-segments.hex", "objcopy-segments.hex.s19"},
};

// Converts input in direction and expects exactly output.
void ExpectConversion(TDirection direction, const std::string& input, const std::string& output,
                      const TConversionOptions& options = {})
{
    // Each call has a new folder, so no output of an earlier row can be mistaken for this one's.
    TTempDir dir;
    WriteBytes(dir.File("in"), input);
    // A failing ASSERT leaves only this helper, not the test that called it, so the caller's loop
    // still goes on to its next row.
    ASSERT_TRUE(ConvertFile(direction, dir.File("in"), dir.File("out"), options));
    EXPECT_EQ(ReadBytes(dir.File("out")), output);
}

TEST(ConversionTest, ConvertsFixturesToTheirExactOutput)
{
    for (const auto& row : FixtureCases) {
        SCOPED_TRACE(row.Input);
        TTempDir dir;
        ASSERT_TRUE(ConvertFile(row.Direction, FixturePath(row.Input), dir.File("out")));
        EXPECT_EQ(ReadBytes(dir.File("out")), ReadFixture(row.Expected));
        // The input lies outside this folder, so any second entry would be a temporary file left
        // behind.
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out"});
    }
}

// First is the number, counted from 1, and the reason of the first line read past; every row has
// two such lines.
struct TSkippedLineCase {
    TDirection Direction;
    std::string Input;
    std::string Output;
    TSkippedLine First;
};

const TSkippedLineCase SkippedLineCases[] = {
    {TDirection::HexToSRec,
     ":020000021000EC\r\n:0100000220DD\r\n:01000000AB54\r\nstray\r\n:00000001FF\r\n",
     "S30600010000AB4D\r\nS70500000000FA\r\n",
     {2, "extended address record with fewer than two data bytes"}},
    {TDirection::SRecToHex,
     "S30800001000010203E1\r\nS30800001000010203E2\r\n\r\nS4030000FC\r\n",
     ":020000040000FA\r\n:03100000010203E7\r\n:00000001FF\r\n",
     {2, "checksum is E1, the record says E2"}},
};

// Under the default options a damaged line does not stop the run: the outcome is still Done, and
// the caller learns of the damage only from SkippedLines.
TEST(ConversionTest, LinesReadPastAreReportedAndTheRestConverted)
{
    for (const auto& row : SkippedLineCases) {
        SCOPED_TRACE(row.Input);
        TTempDir dir;
        WriteBytes(dir.File("in"), row.Input);
        const TConversionResult result =
            RunConversion(row.Direction, dir.File("in"), dir.File("out"));
        EXPECT_EQ(result.Outcome, TConversionResult::TOutcome::Done);
        EXPECT_EQ(ReadBytes(dir.File("out")), row.Output);
        EXPECT_EQ(result.SkippedLines.Count(), 2);
        // An ASSERT, since the next line indexes the list and must not run on an empty one.
        ASSERT_EQ(result.SkippedLines.KeptLines().size(), 2u);
        EXPECT_EQ(result.SkippedLines.KeptLines()[0], row.First);
    }
}

// Takes the same rows as the test above, so the policy in the options is the only thing that turns
// Done into Refused.
TEST(ConversionTest, RefusingLinesReadPastWritesNothing)
{
    for (const auto& row : SkippedLineCases) {
        SCOPED_TRACE(row.Input);
        TTempDir dir;
        WriteBytes(dir.File("in"), row.Input);
        WriteBytes(dir.File("old"), "keep me\r\n");
        // The first pass names an output that does not exist and must not be created, the second
        // one that exists and must not change.
        for (const char* output : {"new", "old"}) {
            const TConversionResult result =
                RunConversion(row.Direction, dir.File("in"), dir.File(output), Refusing);
            EXPECT_EQ(result.Outcome, TConversionResult::TOutcome::Refused);
            EXPECT_EQ(result.SkippedLines.KeptLines().front(), row.First);
        }
        EXPECT_EQ(ReadBytes(dir.File("old")), "keep me\r\n");
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in", "old"}));
    }
}

// The counterpart of the refusal: with no line read past, the strict policy gives the same bytes
// as the default one.
TEST(ConversionTest, RefusingLinesReadPastConvertsAFileWithoutThem)
{
    TTempDir dir;
    const TConversionResult result =
        RunConversion(TDirection::SRecToHex, FixturePath("sample.srec"), dir.File("out"), Refusing);
    EXPECT_EQ(result.Outcome, TConversionResult::TOutcome::Done);
    EXPECT_TRUE(result.SkippedLines.Empty());
    EXPECT_EQ(ReadBytes(dir.File("out")), ReadFixture("sample.srec.hex"));
}

// The last start address record of the input, in whichever form it comes, ends the output: an
// S7 record, or a 05 record before the end-of-file record unless it is 0, as objcopy writes them.
struct TStartAddressCase {
    const char* Name;
    TDirection Direction;
    std::string Input;
    std::string Output;
};

// Segment 0x1000 and offset 0xFFD0 give 0x10000 + 0xFFD0 = 0x1FFD0, the address in the second
// row's S7 record. The first row holds that 03 record too, but the later 05 record replaces it.
// The 16-bit address of S9 and the 24-bit one of S8 are widened with zeros to the four bytes of a
// 05 record.
const TStartAddressCase StartAddressCases[] = {
    {"05 into S7; the last start record wins", TDirection::HexToSRec,
     ":02010000AABB98\r\n:040000031000FFD01A\r\n:0400000508000131BD\r\n:00000001FF\r\n",
     "S30700000100AABB92\r\nS70508000131C0\r\n"},
    {"03 as segment times 16 plus offset", TDirection::HexToSRec,
     ":02010000AABB98\r\n:040000031000FFD01A\r\n:00000001FF\r\n",
     "S30700000100AABB92\r\nS7050001FFD02A\r\n"},
    {"no start record: S7 of 0", TDirection::HexToSRec, ":02010000AABB98\r\n:00000001FF\r\n",
     "S30700000100AABB92\r\nS70500000000FA\r\n"},
    {"S9 into 05", TDirection::SRecToHex, "S1050100AABB94\r\nS9031234B6\r\n",
     ":020000040000FA\r\n:02010000AABB98\r\n:0400000500001234B1\r\n:00000001FF\r\n"},
    {"S8 into 05", TDirection::SRecToHex, "S1050100AABB94\r\nS8041234565F\r\n",
     ":020000040000FA\r\n:02010000AABB98\r\n:04000005001234565B\r\n:00000001FF\r\n"},
    {"a start address of 0 gives no 05", TDirection::SRecToHex,
     "S1050100AABB94\r\nS70500000000FA\r\n",
     ":020000040000FA\r\n:02010000AABB98\r\n:00000001FF\r\n"},
};

TEST(ConversionTest, TheStartAddressIsCarriedBothWays)
{
    for (const auto& row : StartAddressCases) {
        SCOPED_TRACE(row.Name);
        ExpectConversion(row.Direction, row.Input, row.Output);
    }
}

// Without start addresses an output holds what it held before they were written: no S7 record,
// no 05 record, and the Intel HEX end-of-file record.
TEST(ConversionTest, WithoutStartAddressesNoTerminationOrStartRecordIsWritten)
{
    TConversionOptions options;
    options.WriteStartAddress = false;
    // Both inputs do carry a start address, 0x08000131 and 0x1234, so its absence from the output
    // is due to the option alone.
    const struct {
        TDirection Direction;
        std::string Input;
        std::string Output;
    } cases[] = {
        {TDirection::HexToSRec, ":02010000AABB98\r\n:0400000508000131BD\r\n:00000001FF\r\n",
         "S30700000100AABB92\r\n"},
        {TDirection::SRecToHex, "S1050100AABB94\r\nS9031234B6\r\n",
         ":020000040000FA\r\n:02010000AABB98\r\n:00000001FF\r\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Input);
        ExpectConversion(row.Direction, row.Input, row.Output, options);
    }
}

// A file of lines from which not one record of the reader's format could be read is refused,
// and an existing output kept: a file given to the wrong direction, S-records whose every count
// is wrong (as31 writes such files), a binary file.
struct TNoRecordCase {
    const char* Name;
    TDirection Direction;
    std::string Input;
    // True where the lines are well-formed records of the opposite format, which lets a caller
    // tell a wrong direction from a damaged or binary file.
    bool HoldsOtherFormat;
};

// S107 announces seven bytes where five follow, so that line cannot be read. Header, address,
// start and end records that do read well do not save a file: only data records count. The binary
// row gives its length of 13 because it holds zero bytes, and its literal is cut after \x7F
// because the E of ELF would otherwise be taken as another hexadecimal digit.
const TNoRecordCase NoRecordCases[] = {
    {"S-records given to the Intel HEX reader", TDirection::HexToSRec,
     "S00600004844521B\r\nS1050100AABB94\r\nS9030000FC\r\n", true},
    {"Intel HEX given to the S-record reader", TDirection::SRecToHex,
     ":02010000AABB98\r\n:00000001FF\r\n", true},
    {"every count wrong", TDirection::SRecToHex, "S1070100AABB94\r\nS1060102CCDD8D\r\n", false},
    {"every data line's count wrong, the header and the end well formed", TDirection::SRecToHex,
     "S00600004844521B\r\nS1070100AABB94\r\nS1060102CCDD8D\r\nS9030000FC\r\n", false},
    {"an address, a start and an end record, every data line's checksum wrong",
     TDirection::HexToSRec,
     ":020000040800F2\r\n:02010000AABB99\r\n:0400000508000131BD\r\n:00000001FF\r\n", false},
    {"a binary file", TDirection::HexToSRec,
     std::string("\x7F"
                 "ELF\x02\x01\x01\0\0\0\n\xFF",
                 13),
     false},
};

TEST(ConversionTest, AFileWithoutOneRecordOfItsFormatIsRefusedAndTheOutputKept)
{
    for (const auto& row : NoRecordCases) {
        SCOPED_TRACE(row.Name);
        TTempDir dir;
        WriteBytes(dir.File("in"), row.Input);
        WriteBytes(dir.File("old"), "keep me\r\n");
        for (const char* output : {"new", "old"}) {
            // No options are passed: this refusal holds even under the default policy, which
            // otherwise reads past bad lines.
            const TConversionResult result =
                RunConversion(row.Direction, dir.File("in"), dir.File(output));
            EXPECT_EQ(result.Outcome, TConversionResult::TOutcome::NoRecords);
            EXPECT_EQ(result.HoldsOtherFormat, row.HoldsOtherFormat);
            // This parts these files from those of the next test, which yield no data either but
            // have no line read past, and so convert.
            EXPECT_FALSE(result.SkippedLines.Empty());
        }
        EXPECT_EQ(ReadBytes(dir.File("old")), "keep me\r\n");
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in", "old"}));
    }
}

// A file with no line that is not blank, or one whose only records hold no data, is no file of
// the other kind: it converts to an output without data.
TEST(ConversionTest, AFileOfNoLinesOrOnlyAnEndRecordStillConverts)
{
    // With no data the S-record output is just an S7 record of address 0, and the Intel HEX output
    // just its end record, without the 04 record that precedes data elsewhere. The text of an S0
    // header is not carried over.
    const struct {
        TDirection Direction;
        std::string Input;
        std::string Output;
    } cases[] = {
        {TDirection::HexToSRec, "", "S70500000000FA\r\n"},
        {TDirection::HexToSRec, "\r\n \t\r\n", "S70500000000FA\r\n"},
        {TDirection::HexToSRec, ":00000001FF\r\n", "S70500000000FA\r\n"},
        {TDirection::SRecToHex, "\n\n", ":00000001FF\r\n"},
        {TDirection::SRecToHex, "S00600004844521B\r\n", ":00000001FF\r\n"},
        {TDirection::SRecToHex, "S9030000FC\r\n", ":00000001FF\r\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Input);
        ExpectConversion(row.Direction, row.Input, row.Output);
    }
}

// An input that is not there is told by the return value false, not by an exception, and the
// output is not created.
TEST(ConversionTest, AMissingInputWritesNothing)
{
    TTempDir dir;
    EXPECT_FALSE(ConvertFile(TDirection::HexToSRec, dir.File("none.hex"), dir.File("out.s19")));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

TEST(ConversionTest, AConversionErrorLeavesAnExistingOutputAsItWas)
{
    TTempDir dir;
    // The S2 line has a correct checksum, but its count of 3 leaves two bytes for a three-byte
    // address. That raises an error instead of being read past, and it comes after a good data
    // line, when there is already something to convert.
    WriteBytes(dir.File("fw.s19"), "S30800001000010203E1\r\nS2030000FC\r\n");
    WriteBytes(dir.File("fw.hex"), "keep me\r\n");
    EXPECT_THROW(ConvertFile(TDirection::SRecToHex, dir.File("fw.s19"), dir.File("fw.hex")),
                 EConvertError);
    EXPECT_EQ(ReadBytes(dir.File("fw.hex")), "keep me\r\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"fw.hex", "fw.s19"}));
}

// Either front end shows this message as it stands, where it showed "std::bad_alloc".
TEST(ConversionTest, MemoryThatRunsOutWhileLoadingIsSaidWithTheInputsName)
{
    TTempDir dir;
    WriteBytes(dir.File("fw.hex"), ReadFixture("sample.hex"));
    WriteBytes(dir.File("fw.s19"), "keep me\r\n");
    // Set up only after the files above are written and just before the conversion, so that the
    // allocation that fails is one made inside ConvertFile.
    FailNextArrayAllocationOf(TStreamBuffers::BufferSize); // the reader's buffer
    try {
        ConvertFile(TDirection::HexToSRec, dir.File("fw.hex"), dir.File("fw.s19"));
        ADD_FAILURE() << "no EOutOfMemory";
    } catch (const EOutOfMemory& error) {
        EXPECT_EQ(error.Message, "Not enough memory to load \"" + dir.File("fw.hex") + "\"");
    }
    EXPECT_EQ(ReadBytes(dir.File("fw.s19")), "keep me\r\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"fw.hex", "fw.s19"}));
}

// Input and output are one path, so going ahead would replace the only copy of the source. The
// failure has to come before any byte of it changes, and no temporary file may stay beside it.
TEST(ConversionTest, AnOutputNamingTheInputFailsAndKeepsTheInput)
{
    TTempDir dir;
    const std::string original = ReadFixture("sample.hex");
    WriteBytes(dir.File("same.hex"), original);
    EXPECT_THROW(ConvertFile(TDirection::HexToSRec, dir.File("same.hex"), dir.File("same.hex")),
                 EInOutError);
    EXPECT_EQ(ReadBytes(dir.File("same.hex")), original);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"same.hex"});
}

} // namespace

namespace {

// An Intel HEX input of lines 16-byte data records from address 0, and its end record.
std::string HexLines(int lines)
{
    std::string text;
    for (int line = 0; line < lines; ++line) {
        THexRec record;
        record.RecType = HexDataRecord;
        record.Address = static_cast<std::uint32_t>(line * 16) & 0xFFFF;
        record.Count = 16;
        text += THexFile::FormatLine(record) + "\r\n";
        if ((line + 1) % 4096 == 0) {
            record.RecType = HexExtendedLinearAddressRecord;
            record.Address = 0;
            record.Count = 2;
            record.Data[0] = 0;
            record.Data[1] = static_cast<std::uint8_t>((line + 1) / 4096);
            text += THexFile::FormatLine(record) + "\r\n";
        }
    }
    return text + ":00000001FF\r\n";
}

} // namespace

// 20000 lines of 16 bytes make 320,000 bytes, or 312.5 pages, so the half-filled last page brings
// the count to 313.
TEST(ConversionTest, ProgressCountsTheInputsBytesAndTheOutputsPages)
{
    TTempDir dir;
    const std::string input = HexLines(20000);
    WriteBytes(dir.File("in.hex"), input);
    TConversionProgress progress;
    TConversionOptions options;
    // The options hold only a pointer, so the progress object has to outlive the conversion; here
    // the counters are read after it has ended.
    options.Progress = &progress;
    ASSERT_TRUE(ConvertFile(TDirection::HexToSRec, dir.File("in.hex"), dir.File("out"), options));
    EXPECT_EQ(progress.InputSize, input.size());
    EXPECT_EQ(progress.BytesRead, input.size());
    EXPECT_EQ(progress.PageCount, 313); // 320 000 bytes in pages of 1024
    // A finished run leaves this at 312, one below the page count, and Writing still true, so
    // neither equal counts nor a cleared flag can be awaited as the sign of the end.
    EXPECT_EQ(progress.PagesWritten, progress.PageCount - 1);
    EXPECT_TRUE(progress.Writing);
    EXPECT_EQ(InputFileSize(dir.File("in.hex")), input.size());
    EXPECT_EQ(InputFileSize(dir.Path().string()), 0u) << "a folder has no size to tell";
}

// A cancel is seen while the input is read (a long input) or right after it (a short one); either
// way the old output stays as it was and nothing is left beside it.
TEST(ConversionTest, ACancelledConversionWritesNothing)
{
    for (int lines : {3, 20000}) {
        SCOPED_TRACE(lines);
        TTempDir dir;
        WriteBytes(dir.File("in.hex"), HexLines(lines));
        WriteBytes(dir.File("out"), "keep me\r\n");
        TConversionProgress progress;
        // Cancelled before the start rather than from another thread, so the result does not
        // depend on timing.
        progress.Cancel();
        TConversionOptions options;
        options.Progress = &progress;
        EXPECT_THROW(
            ConvertFile(TDirection::HexToSRec, dir.File("in.hex"), dir.File("out"), options),
            EConversionCancelled);
        // With 3 lines the whole input is read before the cancel is noticed, and Writing is
        // already true; with 20000 it is noticed during the reading, and Writing is still false.
        // The 8192 here merely separates the two sizes.
        EXPECT_EQ(progress.Writing, lines < 8192);
        // Even in the short case, where Writing was already set, the old output has not been
        // touched.
        EXPECT_EQ(ReadBytes(dir.File("out")), "keep me\r\n");
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in.hex", "out"}));
    }
}
