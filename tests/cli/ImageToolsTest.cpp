// ombrelune-cli convert and crc, run as a user's shell runs them: merges, relocation, crops,
// fills, checksums and the records written, byte for byte; usage errors and failures that
// depend on the data, with what they leave on disk.
#include "CliRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A folder with small binaries: a.bin = 01 02 03 04, b.bin = 03 09, c.bin = 03 04, and the
// program run in it.
class TImageToolsTest : public ::testing::Test {
protected:
    // The fixture is built anew for each test, so a test may overwrite or enlarge these files, as
    // the 5 GiB case does with a.bin, without touching the next one.
    void SetUp() override
    {
        // The three files are chosen for merging: at a.bin@0 and b.bin@2 the byte at 2 is 03 in
        // both and the byte at 3 is 04 against 09, while c.bin@2 agrees with a.bin on both bytes.
        WriteBytes(Dir.File("a.bin"), "\x01\x02\x03\x04");
        WriteBytes(Dir.File("b.bin"), "\x03\x09");
        WriteBytes(Dir.File("c.bin"), "\x03\x04");
    }
    // The program starts inside the temporary folder, so cases can use bare names such as a.bin
    // and the expected messages can quote them without a path that changes from run to run.
    TRun Run(const std::vector<std::string>& arguments) const
    {
        TStart start;
        start.Folder = Dir.Path().string();
        return RunCli(Dir, arguments, start);
    }
    std::string Read(const std::string& name) const { return ReadBytes(Dir.File(name)); }

    // Two tests compare the whole listing of this folder, so a file added in SetUp has to be added
    // to their expected lists too.
    TTempDir Dir;
};

// Arguments holds only what follows "convert"; each test adds the rest. Output is a std::string
// because expected binaries contain zero bytes, at which a plain C string would end.
struct TOutputCase {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string Output;
};

// Each case writes out (its name gives the format) from the binaries above.
TEST_F(TImageToolsTest, WritesTheRecordsExactly)
{
    // The first row shows how a record adds up: 09 counts 4 address bytes, 4 data bytes and the
    // checksum, and 09+08+01+02+03+04 is 0x1B, whose complement is E4. In the --binary-from 2 row
    // the output starts at address 2, a.bin lies at 4-7 and c.bin at 0x10; the fill names only
    // 2-3, yet the eight gap bytes at 8-15 come out as 00 too, since the binary takes its gap byte
    // from the fill.
    const TOutputCase cases[] = {
        {"S3 by default, S7 with the start address 0",
         {"a.bin@0x08000000", "-o", "out.s19"},
         "S3090800000001020304E4\r\nS70500000000FA\r\n"},
        {"S1 with a header, a count and S9 with the start address",
         {"a.bin@0x1000", "--srec-type", "1", "--header", "HDR", "--count", "--start", "0x1001",
          "-o", "out.s19"},
         "S00600004844521B\r\nS107100001020304DE\r\nS5030001FB\r\nS9031001EB\r\n"},
        {"auto takes S2 for 24-bit addresses, records of 3 bytes",
         {"a.bin@0x123456", "--srec-type", "auto", "--record-size", "3", "-o", "out.srec"},
         "S20712345601020356\r\nS2051234590457\r\nS804000000FB\r\n"},
        {"no termination record with --disable=exec-start-address",
         {"a.bin@0", "--disable=exec-start-address", "-o", "out.mot"},
         "S3090000000001020304EC\r\n"},
        {"Intel HEX below 64 KiB: no address record, no start record for 0",
         {"a.bin@0x10", "-o", "out.hex"},
         ":0400100001020304E2\r\n:00000001FF\r\n"},
        {"Intel HEX records are cut at 64 KiB, with an 04 record and a 05 record",
         {"a.bin@0xFFFE", "--start", "0xFFFE", "-o", "out.HEX"},
         ":02FFFE000102FE\r\n:020000040001F9\r\n:020000000304F7\r\n:040000050000FFFEFA\r\n"
         ":00000001FF\r\n"},
        {"a binary from --binary-from, gaps filled with the fill byte",
         {"a.bin@0x4", "c.bin@0x10", "--binary-from", "2", "--fill", "0x00:2-3", "-o", "out.bin"},
         std::string("\0\0\x01\x02\x03\x04", 6) + std::string(8, '\0') + "\x03\x04"},
        {"a binary's gaps are 0xFF by default",
         {"a.bin@0x0", "c.bin@0x6", "-o", "out.bin"},
         "\x01\x02\x03\x04\xFF\xFF\x03\x04"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        // The file to read back is taken from the row's last argument, so each row has to end with
        // its output name.
        const std::string output = row.Arguments[row.Arguments.size() - 1];
        // Several rows write the same name, out.s19 or out.bin, and without -f the second of them
        // would be refused because the file exists.
        std::vector<std::string> arguments{"-f", "convert"};
        arguments.insert(arguments.end(), row.Arguments.begin(), row.Arguments.end());
        const TRun run = Run(arguments);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        // Standard error has to be empty as well as the status 0, so a warning on a good
        // conversion fails the row.
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(Read(output), row.Output);
    }
}

// Every operation, and their one order whatever the order of the options; each case's binary
// starts at address 0 (--binary-from 0).
TEST_F(TImageToolsTest, OperationsRunInTheirOneOrder)
{
    // Several rows give the options in another order than they take effect. With --crop 1-2 before
    // --offset -0x10, a.bin first moves from 0x10 to 0 and the crop then keeps 02 03. The three
    // fills do run as given: 0:6-7 stretches the span to 0-7, 0x55 then takes the gap 4-5, and
    // 0x66:2-9 finds only 8-9 free. The sum16-neg row adds 1+2+3+4+1+1 = 0x000C, the two filled
    // bytes included, and stores FFF4. CRC-32@5 covers 0-4 and so takes in the 0A that sum8 has
    // just stored at 4.
    const TOutputCase cases[] = {
        {"merge, first wins", {"a.bin@0", "b.bin@2", "--overlap", "first"}, "\x01\x02\x03\x04"},
        {"merge, last wins", {"a.bin@0", "b.bin@2", "--overlap", "last"}, "\x01\x02\x03\x09"},
        {"merge, identical bytes allowed",
         {"a.bin@0", "c.bin@2", "--overlap", "identical"},
         "\x01\x02\x03\x04"},
        {"merge of touching inputs", {"c.bin@4", "a.bin@0"}, "\x01\x02\x03\x04\x03\x04"},
        {"offset, then crop (in the moved addresses)",
         {"--crop", "1-2", "a.bin@0x10", "--offset", "-0x10"},
         "\xFF\x02\x03"},
        {"crops are a union, exclude after them",
         {"a.bin@0", "--exclude", "1-1", "--crop", "0-1", "--crop", "3-3"},
         "\x01\xFF\xFF\x04"},
        {"fill inside the span only",
         {"a.bin@0", "c.bin@6", "--fill", "0x55"},
         "\x01\x02\x03\x04\x55\x55\x03\x04"},
        {"a fill without a range covers the span that the fills before it grew",
         {"a.bin@0", "--fill", "0:6-7", "--fill", "0x55", "--fill", "0x66:2-9"},
         std::string("\x01\x02\x03\x04\x55\x55\0\0\x66\x66", 10)},
        {"fill over a range past the data, then pad with its byte",
         {"--pad-to", "8", "a.bin@0", "--fill", "0x00:2-5"},
         std::string("\x01\x02\x03\x04\0\0\0\0", 8)},
        {"pad after an excluded end is padded",
         {"a.bin@0", "--exclude", "3-3", "--pad-to", "5"},
         "\x01\x02\x03\xFF\xFF"},
        {"checksum over the lowest address up to its own",
         {"a.bin@0", "--checksum", "sum8@4"},
         "\x01\x02\x03\x04\x0A"},
        {"checksum over a range, negated, big-endian sum16, after the fill",
         {"--checksum", "sum16-neg@6:0-5", "--endian", "big", "a.bin@0", "--fill", "1:4-5"},
         "\x01\x02\x03\x04\x01\x01\xFF\xF4"},
        {"CRC-32 little-endian after another value, in the order given",
         {"a.bin@0", "--checksum", "sum8@4", "--crc", "CRC-32@5"},
         std::string("\x01\x02\x03\x04\x0A") + "\x65\x84\xB4\xD7"},
        {"the value goes over what is there",
         {"a.bin@0", "--checksum", "sum8@3:0-2"},
         "\x01\x02\x03\x06"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        // Starting the binary at 0 makes an index in the output equal to an address, so a case
        // whose first byte lies at 1 shows a leading FF.
        std::vector<std::string> arguments{"-f", "convert", "--binary-from", "0"};
        arguments.insert(arguments.end(), row.Arguments.begin(), row.Arguments.end());
        // The output option goes after the row's own arguments, which leaves the order of inputs
        // and operations as the row wrote it.
        arguments.insert(arguments.end(), {"-o", "out.bin"});
        const TRun run = Run(arguments);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(Read("out.bin"), row.Output);
    }
}

// Relocation across 64 KiB and to both ends of the address space, read back from Intel HEX and
// S-records.
TEST_F(TImageToolsTest, OffsetsReachBothEndsOfTheAddressSpace)
{
    // Offset is kept without a sign, because the second run puts "-" in front of it to undo the
    // move. 0xFFFFFFFC is the largest offset four bytes at 0 can take: their last byte lands on
    // 0xFFFFFFFF.
    const struct {
        const char* Offset;
        const char* Hex;
    } cases[] = {
        {"0xFFFE", ":02FFFE000102FE\r\n:020000040001F9\r\n:020000000304F7\r\n:00000001FF\r\n"},
        {"0xFFFFFFFC", ":02000004FFFFFC\r\n:04FFFC0001020304F7\r\n:00000001FF\r\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Offset);
        // The second run reads this out.hex, so a failure has to stop the test here; otherwise the
        // file of the row before could be converted back instead.
        ASSERT_EQ(
            Run({"-f", "convert", "a.bin@0", "--offset", row.Offset, "-o", "out.hex"}).ExitCode, 0);
        EXPECT_EQ(Read("out.hex"), row.Hex);
        // out.hex has no 05 record, so there is no start address that the move down could push
        // below 0, and the S7 record comes out with the default 0.
        ASSERT_EQ(Run({"-f", "convert", "out.hex", "--offset", std::string("-") + row.Offset, "-o",
                       "back.s19"})
                      .ExitCode,
                  0);
        EXPECT_EQ(Read("back.s19"), "S3090000000001020304EC\r\nS70500000000FA\r\n");
    }
}

// A start address that --start gives or --no-start drops is decided before the offset: the offset
// neither moves it nor refuses it (an S19 file whose S9 record says 0, as crasm, nasm and sdcc
// write them, moved down).
TEST_F(TImageToolsTest, AGivenOrDroppedStartIsNotMovedByTheOffset)
{
    // The data lies at 0x8000 and the start address is 0, so moving both down by 0x8000 would put
    // the start below 0. The same file without either option is refused in
    // DataFailuresExitOneAndKeepTheOldOutput.
    WriteBytes(Dir.File("zero.s19"), "S1058000010277\r\nS9030000FC\r\n");
    // The given start 0x100 shows that the offset leaves it alone: it reaches the 05 record as
    // 00000100, where 0x100 - 0x8000 would have been out of range.
    const TOutputCase cases[] = {
        {"dropped", {"--no-start"}, ":020000000102FB\r\n:00000001FF\r\n"},
        {"given",
         {"--start", "0x100"},
         ":020000000102FB\r\n:0400000500000100F6\r\n:00000001FF\r\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        std::vector<std::string> arguments{"-f", "convert", "zero.s19", "--offset", "-0x8000"};
        arguments.insert(arguments.end(), row.Arguments.begin(), row.Arguments.end());
        arguments.insert(arguments.end(), {"-o", "out.hex"});
        const TRun run = Run(arguments);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(Read("out.hex"), row.Output);
    }
}

// A binary goes through either text format and back unchanged, through standard input too.
TEST_F(TImageToolsTest, BinariesRoundTripThroughBothFormats)
{
    std::string bytes;
    // The pattern repeats after 251 bytes, a prime, so it does not line up with records or 64 KiB
    // blocks, and a lost, doubled or swapped piece changes the result.
    for (int k = 0; k < 200000; ++k)
        bytes += static_cast<char>(k * 31 % 251);
    WriteBytes(Dir.File("fw.bin"), bytes);
    for (const char* text : {"fw.hex", "fw.s19"}) {
        SCOPED_TRACE(text);
        // From 0x0800FF00 the 200000 bytes run to 0x08040C3F and cross four 64 KiB boundaries, so
        // the HEX file needs several address records and the S-records need 32-bit addresses.
        ASSERT_EQ(Run({"-f", "convert", "fw.bin@0x0800FF00", "-o", text}).ExitCode, 0);
        TStart start;
        start.Folder = Dir.Path().string();
        start.Input = Dir.File(text);
        // With standard output there is no file name to tell the format from, hence --to bin. No
        // --binary-from is given: the binary starts at its lowest address, so no filler comes
        // before the data.
        const TRun back = RunCli(Dir, {"convert", "-", "--to", "bin", "-o", "-"}, start);
        EXPECT_EQ(back.ExitCode, 0) << back.Err;
        // Comparing inside EXPECT_TRUE keeps a failure from printing both 200000-byte strings.
        EXPECT_TRUE(back.Out == bytes);
    }
    TStart start;
    start.Input = Dir.File("fw.bin");
    // The two runs differ in load address and in the case of the model name, and the input comes
    // once from standard input and once from a file; none of these may change the value.
    const TRun crc = RunCli(Dir, {"crc", "CRC-32", "-@0x100"}, start);
    EXPECT_EQ(crc.Out, Run({"crc", "crc-32", "fw.bin@0x200"}).Out);
}

// The number of digits follows the CRC's width, 8, 4 or 2, and leading zeros stay, as in
// 0x0D717969.
TEST_F(TImageToolsTest, CrcPrintsTheValueWithTheWidthsDigits)
{
    WriteBytes(Dir.File("check.bin"), "123456789");
    // The first three values are the usual check values of these models, computed over the text
    // "123456789". A range counts in load addresses: 1-3 of check.bin@0 picks the second to fourth
    // characters. c.bin@1 fills 1-2 only, so for 0-2 the fill supplies address 0.
    const struct {
        std::vector<std::string> Arguments;
        const char* Out;
    } cases[] = {
        {{"crc", "CRC-32", "check.bin@0"}, "0xCBF43926\n"},
        {{"crc", "CRC-16/MODBUS", "check.bin@0x08000000"}, "0x4B37\n"},
        {{"crc", "crc-8", "check.bin@0"}, "0xF4\n"},
        {{"crc", "CRC-32", "check.bin@0", "1-3"}, "0x0D717969\n"},               // "234"
        {{"crc", "--fill", "0x31", "CRC-32", "c.bin@1", "0-2"}, "0xF6A8C16F\n"}, // "1", 03 04
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Out);
        const TRun run = Run(row.Arguments);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Out, row.Out);
    }
}

// In the usage test Arguments begins with the command; in the data test it holds only what follows
// "convert". Error leaves out the program's name in front and the line ending, which each test
// adds.
struct TFailureCase {
    std::vector<std::string> Arguments;
    const char* Error;
};

// Every bad option, value or combination: status 2, one line that names the option and what it
// takes, nothing written and the old output kept.
TEST_F(TImageToolsTest, UsageErrorsExitTwoAndWriteNothing)
{
    // What these rows get wrong can be told from the arguments alone, without opening an input.
    // Several sit one step past a limit. An S3 count byte holds at most 255, less 4 address bytes
    // and 1 checksum, which leaves 250 data bytes. A header record has 2 address bytes, which
    // leaves 252. --pad-to accepts 0x100000000 because it names the address after the last byte.
    // CRC-32@2:0-3 would store its value at 2-5, inside the range it reads.
    const TFailureCase cases[] = {
        {{"convert", "-o", "out.hex"}, "missing INPUT"},
        {{"convert", "a.bin@0"}, "missing -o OUTPUT"},
        {{"convert", "a.bin@0", "-o", "out.xyz"},
         "cannot tell the output format from the name 'out.xyz': use --to hex, srec or bin"},
        {{"convert", "a.bin@0", "-o", "-"},
         "cannot tell the output format of standard output: use --to hex, srec or bin"},
        {{"convert", "a.bin@0", "--to", "elf", "-o", "out.hex"},
         "--to takes hex, srec or bin, not 'elf'"},
        {{"convert", "a.bin@0", "--overlap", "merge", "-o", "out.hex"},
         "--overlap takes error, identical, first or last, not 'merge'"},
        {{"convert", "a.bin@0", "--start", "0x100000000", "-o", "out.hex"},
         "--start takes an address from 0 to 0xFFFFFFFF (decimal or 0x hex), not '0x100000000'"},
        {{"convert", "a.bin@0", "--start", "1", "--no-start", "-o", "out.hex"},
         "--start and --no-start cannot go together"},
        {{"convert", "a.bin@0", "--offset", "0x-1", "-o", "out.hex"},
         "--offset takes a number of at most 0xFFFFFFFF with an optional sign (decimal or 0x "
         "hex, e.g. -0x08000000), not '0x-1'"},
        {{"convert", "a.bin@0", "--crop", "5-4", "-o", "out.hex"},
         "--crop takes a range FIRST-LAST, both included (decimal or 0x hex, FIRST <= LAST), "
         "not '5-4'"},
        {{"convert", "a.bin@0", "--exclude", "5", "-o", "out.hex"},
         "--exclude takes a range FIRST-LAST, both included (decimal or 0x hex, FIRST <= LAST), "
         "not '5'"},
        {{"convert", "a.bin@0", "--fill", "0x100", "-o", "out.hex"},
         "--fill takes BYTE or BYTE:FIRST-LAST, both included (decimal or 0x hex, FIRST <= "
         "LAST), BYTE from 0 to 0xFF, not '0x100'"},
        {{"convert", "a.bin@0", "--pad-to", "0x100000001", "-o", "out.hex"},
         "--pad-to takes an address from 0 to 0x100000000 (decimal or 0x hex), not "
         "'0x100000001'"},
        {{"convert", "a.bin@0", "--crc", "CRC-32", "-o", "out.hex"},
         "--crc takes MODEL@ADDR or ...@ADDR:FIRST-LAST, both included (decimal or 0x hex, "
         "FIRST <= LAST), not 'CRC-32'"},
        {{"convert", "a.bin@0", "--crc", "CRC-64@8", "-o", "out.hex"},
         "--crc: unknown CRC model 'CRC-64': use a CRC RevEng catalogue name such as CRC-32 or "
         "CRC-16/MODBUS, or STM32, or width=...,poly=...,init=...,refin=...,refout=...,"
         "xorout=..."},
        {{"convert", "a.bin@0", "--crc", "CRC-32@0xFFFFFFFE", "-o", "out.hex"},
         "--crc CRC-32@0xFFFFFFFE: the value's 4 bytes at 0xFFFFFFFE run past 0xFFFFFFFF"},
        {{"convert", "a.bin@0", "--crc", "CRC-32@2:0-3", "-o", "out.hex"},
         "--crc CRC-32@2:0-3: the range covers the value's own bytes at 0x00000002-0x00000005"},
        {{"convert", "a.bin@0", "--crc", "STM32@8:0-5", "-o", "out.hex"},
         "--crc STM32@8:0-5: the range must hold whole 32-bit words"},
        {{"convert", "a.bin@0", "--checksum", "xor8@8", "-o", "out.hex"},
         "--checksum: unknown checksum 'xor8': use sum8, sum16 or sum32, with -neg for the "
         "two's complement"},
        {{"convert", "a.bin@0", "--endian", "middle", "-o", "out.hex"},
         "--endian takes little or big, not 'middle'"},
        {{"convert", "a.bin@0", "--srec-type", "4", "-o", "out.s19"},
         "--srec-type takes 1, 2, 3 or auto, not '4'"},
        {{"convert", "a.bin@0", "--srec-type", "1", "-o", "out.hex"},
         "option '--srec-type' is for S-record output only"},
        {{"convert", "a.bin@0", "--binary-from", "0", "-o", "out.s19"},
         "option '--binary-from' is for binary output only"},
        {{"convert", "a.bin@0", "--record-size", "16", "-o", "out.bin"},
         "option '--record-size' is for Intel HEX and S-record output only"},
        {{"convert", "a.bin@0", "--record-size", "251", "-o", "out.s19"},
         "--record-size must be a number from 1 to 250 for S3 records, not '251'"},
        {{"convert", "a.bin@0", "--record-size", "256", "-o", "out.hex"},
         "--record-size must be a number from 1 to 255 for Intel HEX records, not '256'"},
        {{"convert", "a.bin@0", "--header", std::string(253, 'h'), "-o", "out.s19"},
         "--header takes a text of at most 252 bytes, not 253"},
        {{"convert", "a.bin@0", "--to", "hex", "--to", "srec", "-o", "out.hex"},
         "option '--to' is given more than once"},
        {{"convert", "a.bin@0", "--count=yes", "-o", "out.s19"}, "option '--count' takes no value"},
        {{"convert", "-", "-@0", "-o", "out.hex"}, "only one INPUT can be standard input"},
        {{"convert", "a.bin@0", "--binary-at", "0"},
         "option '--binary-at' needs an address and a file"},
        {{"convert", "a.bin@0", "--frobnicate", "-o", "out.hex"}, "unknown option '--frobnicate'"},
        {{"crc", "CRC-32"}, "missing FILE"},
        {{"crc", "CRC-32", "a.bin@0", "0-1", "x"}, "unexpected argument 'x'"},
        {{"crc", "CRC-32", "a.bin@0", "1"},
         "the range takes FIRST-LAST, both included (decimal or 0x hex, FIRST <= LAST), not '1'"},
        {{"crc", "--fill", "0:0-1", "CRC-32", "a.bin@0"},
         "--fill for crc takes one BYTE, from 0 to 0xFF, and no range"},
        {{"crc", "--to", "hex", "CRC-32", "a.bin@0"}, "option '--to' is for convert only"},
        {{"crc", "-f", "CRC-32", "a.bin@0"},
         "option '--force' is for hex2srec, srec2hex and convert only"},
    };
    // These old files, together with -f, make the check strict: the command is allowed to replace
    // them, so they survive only if the error is found before anything is written.
    WriteBytes(Dir.File("out.hex"), "old");
    WriteBytes(Dir.File("out.s19"), "old");
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Error);
        std::vector<std::string> arguments{"-f"};
        // crc refuses -f, as the last row shows, so passing it here would hide the error that each
        // crc row is about.
        if (row.Arguments[0] == "crc")
            arguments.clear();
        arguments.insert(arguments.end(), row.Arguments.begin(), row.Arguments.end());
        const TRun run = Run(arguments);
        EXPECT_EQ(run.ExitCode, 2);
        // The whole text is compared, so a second line or a missing hint fails the row.
        EXPECT_EQ(run.Err,
                  std::string("ombrelune-cli: ") + row.Error + " (see 'ombrelune-cli --help')\n");
        EXPECT_EQ(run.Out, "");
    }
    // One check after the loop is enough, since no later row would put the old content back once
    // it was overwritten.
    EXPECT_EQ(Read("out.hex"), "old");
    EXPECT_EQ(Read("out.s19"), "old");
    // The exact listing also catches leftovers such as temporary files or an out.bin that a row
    // should not have created. The comparison depends on order.
    EXPECT_EQ(Dir.Entries(),
              (std::vector<std::string>{"a.bin", "b.bin", "c.bin", "out.hex", "out.s19"}));
}

// Failures that depend on the data or the files: status 1, one line, the old output kept.
TEST_F(TImageToolsTest, DataFailuresExitOneAndKeepTheOldOutput)
{
    // The text file exists and can be read but contains no record, which separates this failure
    // from the missing.hex one.
    WriteBytes(Dir.File("text.txt"), "hello\n");
    WriteBytes(Dir.File("zero.s19"), "S1058000010277\r\nS9030000FC\r\n");
    // as31's S-records: every data line's byte count is wrong, the header and the end are not
    WriteBytes(Dir.File("damaged.s19"), "S00600004844521B\r\nS1068000010277\r\nS9030000FC\r\n");
    // Here the arguments are well formed and only the data makes them fail. The first two rows
    // overlap in the same way: by default the equal bytes at 2 are already refused, while
    // "identical" lets them pass and stops at 3. An offset is judged by the end that would fall
    // out: the last byte 0xFFFFFF03 + 0xFD is 0x100000000, one too far. CRC-32@8 without a range
    // covers 0-7, where a.bin holds 0-3 and c.bin 6-7, so 4 is the first gap. STM32@6 is an error
    // of status 1 because its range is known only after the merge and fill.
    const TFailureCase cases[] = {
        {{"a.bin@0", "b.bin@2"},
         "a.bin and b.bin overlap at 0x00000002 (a.bin has 0x03, b.bin has 0x03): choose "
         "--overlap identical, first or last"},
        {{"a.bin@0", "b.bin@2", "--overlap", "identical"},
         "a.bin and b.bin differ at 0x00000003 (a.bin has 0x04, b.bin has 0x09)"},
        {{"a.bin@0x10", "--offset", "-0x11"},
         "--offset -0x11: 0x00000010 - 0x00000011 is below address 0"},
        {{"a.bin@0xFFFFFF00", "--offset", "+0xFD"},
         "--offset +0xFD: 0xFFFFFF03 + 0x000000FD is past 0xFFFFFFFF"},
        {{"zero.s19", "--offset", "-0x8000"},
         "--offset -0x8000: start address 0x00000000 - 0x00008000 is outside "
         "0x00000000-0xFFFFFFFF: give --start ADDR or --no-start"},
        {{"damaged.s19"}, "damaged.s19: no S-record could be read"},
        {{"a.bin@0", "c.bin@6", "--crc", "CRC-32@8"},
         "--crc CRC-32@8: 0x00000004 in 0x00000000-0x00000007 holds no byte: fill the gaps "
         "first (--fill)"},
        {{"a.bin@8", "--checksum", "sum8@4"},
         "--checksum sum8@4: no byte below 0x00000004 to compute it over: give a range"},
        {{"a.bin@0", "--fill", "0:4-5", "--crc", "STM32@6"},
         "--crc STM32@6: the range 0x00000000-0x00000005 must hold whole 32-bit words"},
        {{"a.bin@0x10000", "--srec-type", "1", "--to", "srec"},
         "out.hex: 0x00010003 does not fit the 16-bit addresses of S1 records: it needs the "
         "24-bit addresses of S2 records"},
        {{"a.bin@0", "--start", "0x01000000", "--srec-type", "2", "--to", "srec"},
         "out.hex: the start address 0x01000000 does not fit the 24-bit addresses of S2 "
         "records: it needs the 32-bit addresses of S3 records"},
        {{"a.bin@0", "--binary-from", "1", "--to", "bin"},
         "out.hex: 0x00000000 lies below the binary's start 0x00000001: crop it first"},
        {{"a.bin@0xFFFFFFFE"}, "a.bin: a binary loaded at 0xFFFFFFFE runs past 0xFFFFFFFF"},
        {{"missing.hex"}, "missing.hex: no such input file"},
        {{"text.txt"}, "text.txt: no Intel HEX or S-record line found"},
    };
    WriteBytes(Dir.File("out.hex"), "old");
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Error);
        std::vector<std::string> arguments{"-f", "convert"};
        arguments.insert(arguments.end(), row.Arguments.begin(), row.Arguments.end());
        // All rows write to out.hex, so the rows for S-records and binaries need --to, which wins
        // over the file's extension.
        arguments.insert(arguments.end(), {"-o", "out.hex"});
        const TRun run = Run(arguments);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, std::string("ombrelune-cli: ") + row.Error + "\n");
        // The file is checked after each row, so the trace names the row that damaged it.
        EXPECT_EQ(Read("out.hex"), "old");
    }
    // This conversion would succeed with -f; leaving it out makes the existing file the only
    // obstacle.
    const TRun exists = Run({"convert", "a.bin@0", "-o", "out.hex"});
    EXPECT_EQ(exists.ExitCode, 1);
    EXPECT_EQ(exists.Err,
              "ombrelune-cli: out.hex: output file exists; use --force to replace it\n");
    // a.bin holds 0-3, so a range ending at 4 asks for one byte too many. For crc the message
    // starts with the file, not with an option.
    const TRun crcGap = Run({"crc", "CRC-32", "a.bin@0", "0-4"});
    EXPECT_EQ(crcGap.ExitCode, 1);
    EXPECT_EQ(crcGap.Err, "ombrelune-cli: a.bin: 0x00000004 in 0x00000000-0x00000004 holds no "
                          "byte: fill the gaps with --fill BYTE\n");
    EXPECT_EQ(Read("out.hex"), "old");
    // Only the inputs and the old output may remain, so a failed run has to clear away anything it
    // began to write.
    EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"a.bin", "b.bin", "c.bin", "damaged.s19",
                                                       "out.hex", "text.txt", "zero.s19"}));
}

// An ordinary binary file too large for the room above its address is refused before a byte of it
// is read: a sparse 5 GiB file fails at once, in little memory, and the old output stays.
TEST_F(TImageToolsTest, ABinaryTooLargeForItsAddressIsRefusedUnread)
{
    // The size is computed in 64 bits because 5 << 30 does not fit an int. Growing the file this
    // way writes no data, so the test is quick where the file system supports sparse files.
    std::filesystem::resize_file(Dir.File("a.bin"), std::uint64_t{5} << 30);
    WriteBytes(Dir.File("out.hex"), "old");
    TStart start;
    start.Folder = Dir.Path().string();
    // With 256 MiB of address space the program can neither load nor map the 5 GiB file, so an
    // attempt would end in another error than the expected one. Sanitizers reserve far more than
    // that for themselves, so their builds run without the limit.
    if (!Sanitized)
        start.AddressSpaceLimit = 256u << 20;
    // The room above address 0 is 4 GiB, and above 0xF0000000 it is 256 MiB, so the file is too
    // large for both. The addresses are written with eight digits because the message prints them
    // that way.
    for (const std::string address : {"0x00000000", "0xF0000000"}) {
        SCOPED_TRACE(address);
        const TRun run = RunCli(Dir, {"-f", "convert", "a.bin@" + address, "-o", "out.hex"}, start);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, "ombrelune-cli: a.bin: a binary loaded at " + address +
                               " runs past 0xFFFFFFFF\n");
        EXPECT_EQ(Read("out.hex"), "old");
    }
}

// A binary over the whole address space is written as it goes: a FIFO's reader counts 2^32
// bytes, and the program's memory stays small.
TEST_F(TImageToolsTest, ABinaryOverTheWholeAddressSpaceStreams)
{
    if (Sanitized)
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
    const std::string fifo = Dir.File("fifo.bin");
    // This has to be an ASSERT and has to come before the thread starts: leaving the test with a
    // thread not yet joined would end the whole test program.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The total 2^32 does not fit in 32 bits. The counter needs no lock because the main thread
    // reads it only after the join.
    std::uint64_t counted = 0;
    // The reader needs its own thread: opening a FIFO to read waits for a writer, and the program
    // writing to it stalls once the pipe is full, while RunCli waits for that program to end.
    std::thread reader([&] {
        const int fd = open(fifo.c_str(), O_RDONLY);
        std::vector<char> buffer(1 << 20);
        // read returns 0 once the last writer has closed the FIFO, which is how the loop learns
        // that the output is complete.
        for (ssize_t got; (got = read(fd, buffer.data(), buffer.size())) > 0;)
            counted += static_cast<std::uint64_t>(got);
        close(fd);
    });
    TStart start;
    start.Folder = Dir.Path().string();
    // 512 MiB is an eighth of the output, so a program that built the whole image in memory could
    // not finish.
    start.AddressSpaceLimit = 512u << 20;
    // c.bin covers the last two addresses and the fill joins it to a.bin, so the span is exactly 0
    // to 0xFFFFFFFF. The checksum at 4-7 depends only on 0-3, which come before it in the stream.
    // -f is needed because the FIFO already exists under the output's name.
    const TRun run = RunCli(Dir,
                            {"-f", "convert", "a.bin@0", "c.bin@0xFFFFFFFE", "--fill", "0", "--crc",
                             "CRC-32@4:0-3", "-o", "fifo.bin"},
                            start);
    // A run that ended before it opened the FIFO leaves the reader waiting for a writer.
    const int unblock = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    // A non-blocking open for writing fails when nobody has the FIFO open for reading, the normal
    // case once the reader is done. If it succeeds, closing it again gives a waiting reader its
    // end of file.
    if (unblock >= 0)
        close(unblock);
    // The join has to come after the unblocking step, or a run that failed early would hang the
    // test here, and before counted is read.
    reader.join();
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(counted, std::uint64_t{1} << 32);
}

} // namespace
