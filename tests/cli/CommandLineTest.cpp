// Runs the real ombrelune-cli as a user's shell would and checks its exit status, what it says
// and what it leaves on disk.
#include "cli/Options.h"
#include "core/Conversion.h"
#include "core/HexFile.h"

#include "CliRun.h"
#include "PeerTools.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace {

// text with every "{in}" and "{out}" replaced by the paths.
std::string WithPaths(std::string text, const std::string& input, const std::string& output)
{
    // The search starts again at the beginning of text after each replacement, so neither path may
    // contain a mark itself. With the input "/t/in", "{in}:3: bad" becomes "/t/in:3: bad".
    for (const auto& [mark, path] : {std::pair{"{in}", input}, std::pair{"{out}", output}}) {
        const std::string markText = mark;
        for (auto at = text.find(markText); at != std::string::npos; at = text.find(markText))
            text.replace(at, markText.size(), path);
    }
    return text;
}

// The lines of text without their newlines. A newline at the end adds no empty line, so "a\nb\n"
// gives two lines, and empty text gives none.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// A command line and the whole of what it must print to standard error, final newline included,
// since the test compares for equality.
struct TUsageCase {
    std::vector<std::string> Arguments;
    const char* Error;
};

// Status 2 says that the command line itself is wrong, which sets it apart from the status 1 the
// tests below expect when a well-formed request fails. Standard output must stay empty, so that
// whatever reads it finds nothing to mistake for a result.
TEST(CommandLineTest, RefusesBadUsageWithStatusTwoAndOneLine)
{
    // A message names only what is missing: "srec2hex in.s19" lacks OUTPUT, while "compare" alone
    // lacks both A and B. The rows put options before the command, right after it and at the end,
    // as all these places are allowed.
    const TUsageCase cases[] = {
        {{},
         "ombrelune-cli: missing command: hex2srec, srec2hex, info, compare, convert or crc (see "
         "'ombrelune-cli "
         "--help')\n"},
        {{"bin2hex", "a", "b"},
         "ombrelune-cli: unknown command 'bin2hex': use hex2srec, srec2hex, info, compare, convert "
         "or crc (see "
         "'ombrelune-cli --help')\n"},
        {{"hex2srec"}, "ombrelune-cli: missing INPUT and OUTPUT (see 'ombrelune-cli --help')\n"},
        {{"srec2hex", "in.s19"}, "ombrelune-cli: missing OUTPUT (see 'ombrelune-cli --help')\n"},
        {{"hex2srec", "a", "b", "c"},
         "ombrelune-cli: unexpected argument 'c' (see 'ombrelune-cli --help')\n"},
        {{"-x", "hex2srec", "a", "b"},
         "ombrelune-cli: unknown option '-x' (see 'ombrelune-cli --help')\n"},
        {{"hex2srec", "", "b"},
         "ombrelune-cli: a file name must not be empty (see 'ombrelune-cli --help')\n"},
        {{"info"}, "ombrelune-cli: missing FILE (see 'ombrelune-cli --help')\n"},
        {{"compare", "a"}, "ombrelune-cli: missing B (see 'ombrelune-cli --help')\n"},
        {{"compare"}, "ombrelune-cli: missing A and B (see 'ombrelune-cli --help')\n"},
        {{"info", "a", "b"},
         "ombrelune-cli: unexpected argument 'b' (see 'ombrelune-cli --help')\n"},
        {{"compare", "-", "-"},
         "ombrelune-cli: only one of A and B can be standard input (see 'ombrelune-cli "
         "--help')\n"},
        {{"--json", "hex2srec", "a", "b"},
         "ombrelune-cli: option '--json' is for info only (see 'ombrelune-cli --help')\n"},
        {{"compare", "-f", "a", "b"},
         "ombrelune-cli: option '--force' is for hex2srec, srec2hex and convert only (see "
         "'ombrelune-cli --help')\n"},
        {{"info", "--record-size", "16", "a"},
         "ombrelune-cli: option '--record-size' is for hex2srec, srec2hex and convert only (see "
         "'ombrelune-cli --help')\n"},
        {{"hex2srec", "a", "b", "--record-size"},
         "ombrelune-cli: option '--record-size' needs a value (see 'ombrelune-cli --help')\n"},
        {{"--disable=footer", "hex2srec", "a", "b"},
         "ombrelune-cli: --disable takes exec-start-address only, not 'footer' (see "
         "'ombrelune-cli --help')\n"},
        {{"info", "--disable=exec-start-address", "a"},
         "ombrelune-cli: option '--disable' is for hex2srec, srec2hex, compare and convert only "
         "(see 'ombrelune-cli --help')\n"},
        // One table of options: the same rules for every command.
        {{"hex2srec", "a", "b", "--record-size", "16", "--record-size=32"},
         "ombrelune-cli: option '--record-size' is given more than once (see 'ombrelune-cli "
         "--help')\n"},
        {{"--force=yes", "hex2srec", "a", "b"},
         "ombrelune-cli: option '--force' takes no value (see 'ombrelune-cli --help')\n"},
        {{"hex2srec", "--to", "hex", "a", "b"},
         "ombrelune-cli: option '--to' is for convert only (see 'ombrelune-cli --help')\n"},
    };
    // One folder serves all rows because none may create a file in it. RunCli catches the output
    // in files beside the folder, not inside it, so they do not show up in Entries.
    TTempDir dir;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Error);
        const TRun run = RunCli(dir, row.Arguments);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Err, row.Error);
        EXPECT_EQ(run.Out, "");
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

// The help names every command and option, each followed by an example of its use.
TEST(CommandLineTest, HelpAndVersionGoToStandardOutput)
{
    TTempDir dir;
    // Help wins over the rest of the command line: hex2srec without file names would be a usage
    // error by itself, yet the status here is 0.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"hex2srec", "--help"},
          {"hex2srec", "-h"},
          {"convert", "a.hex", "-o", "b.hex", "--help"},
          {"crc", "-h", "CRC-32", "a.hex"}}) {
        const TRun run = RunCli(dir, arguments);
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Err, "");
        const std::vector<std::string> lines = Lines(run.Out);
        // An entry stands at an indent of two spaces. The bare "-- " and "- " keep their trailing
        // space, so that they match their own lines and not the options that begin with the same
        // dashes.
        for (const std::string entry : {"hex2srec INPUT OUTPUT",
                                        "srec2hex INPUT OUTPUT",
                                        "info FILE",
                                        "compare A B",
                                        "-f, --force",
                                        "--record-size N",
                                        "--disable=exec-start-address",
                                        "--json",
                                        "-h, --help",
                                        "--version",
                                        "-- ",
                                        "- ",
                                        "convert INPUT... -o OUTPUT",
                                        "crc MODEL FILE [FIRST-LAST]",
                                        "-o OUTPUT",
                                        "--to",
                                        "--binary-at",
                                        "--overlap",
                                        "--start",
                                        "--no-start",
                                        "--offset",
                                        "--crop",
                                        "--exclude",
                                        "--fill",
                                        "--pad-to",
                                        "--crc",
                                        "--checksum",
                                        "--endian",
                                        "--srec-type",
                                        "--header",
                                        "--count",
                                        "--binary-from"}) {
            SCOPED_TRACE(entry);
            auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& text) {
                return text.starts_with("  " + entry);
            });
            // Has to end the test at once, because the loop below advances line before it looks at
            // it, and advancing an end iterator is undefined.
            ASSERT_NE(line, lines.end());
            bool example = false;
            // The lines that belong to an entry are indented by at least three spaces, so the scan
            // ends at the next entry or at a blank line. One of them must hold an example behind
            // exactly 27 spaces.
            while (++line != lines.end() && line->starts_with("   "))
                example = example || line->starts_with(std::string(27, ' ') + "ombrelune-cli ");
            EXPECT_TRUE(example);
        }
    }
    // The version text is a macro joined to the literals at compile time, so a new version needs
    // no change here.
    const TRun run = RunCli(dir, {"--version"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "ombrelune-cli " OMBRELUNE_VERSION_TEXT "\n");
    EXPECT_EQ(run.Err, "");
}

// The names of the options that text mentions: "--name" standing alone or before "=" or a value,
// and each of the short names asked for.
std::set<std::string> OptionsNamedIn(const std::string& text,
                                     const std::vector<std::string_view>& shortNames)
{
    // A dash counts as part of a name, which keeps "--record-size" whole and stops a match from
    // starting inside a longer run of dashes. The cast is needed because isalnum is undefined for
    // negative char values.
    const auto isNamePart = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
    };
    std::set<std::string> names;
    for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
        // Passes over a double dash that follows a letter, digit or dash, that ends the text, or
        // that has no lower-case letter behind it, such as the bare "--" that ends the options.
        if ((at > 0 && isNamePart(text[at - 1])) || at + 2 >= text.size() ||
            !std::islower(static_cast<unsigned char>(text[at + 2])))
            continue;
        // The name runs up to the first character that cannot belong to it, so
        // "--disable=exec-start-address" gives "--disable" and "--record-size N" gives
        // "--record-size".
        std::size_t end = at + 2;
        while (end < text.size() && isNamePart(text[end]))
            ++end;
        names.insert(text.substr(at, end - at));
    }
    // Short names need a boundary on both sides. "-f" is not found in "--force", where another
    // dash stands before it, nor "-o" in "-out.s19", where a letter follows.
    for (const std::string_view name : shortNames) {
        for (std::size_t at = text.find(name); at != std::string::npos;
             at = text.find(name, at + 1)) {
            const std::size_t end = at + name.size();
            if ((at == 0 || !isNamePart(text[at - 1])) &&
                (end == text.size() || !isNamePart(text[end])))
                names.insert(std::string(name));
        }
    }
    return names;
}

// The help and the manual page name every option of the table, and none it lacks.
TEST(CommandLineTest, HelpAndManualNameTheOptionsOfTheTable)
{
    // Comparing sets works both ways: an option missing from the text and one the table lacks both
    // make them unequal, while order and repetition do not matter.
    std::set<std::string> table;
    std::vector<std::string_view> shortNames;
    for (const TOptionEntry& option : OptionTable()) {
        table.insert(std::string(option.Name));
        if (!option.Short.empty())
            table.insert(std::string(option.Short));
        // Either field can hold a name of two characters, so both are looked at. An empty Short
        // has size 0 and drops out here.
        for (const std::string_view name : {option.Name, option.Short}) {
            if (name.size() == 2)
                shortNames.push_back(name);
        }
    }
    TTempDir dir;
    const TRun help = RunCli(dir, {"--help"});
    ASSERT_EQ(help.ExitCode, 0);
    EXPECT_EQ(OptionsNamedIn(help.Out, shortNames), table);
    std::string manual = ReadBytes(OMBRELUNE_MANUAL);
    // Manual pages write a literal dash as "\-". Dropping the backslashes turns "\-\-force" into
    // "--force", which OptionsNamedIn can find. The search resumes at the same position because
    // the rest of the text has moved one place to the left.
    for (auto at = manual.find("\\-"); at != std::string::npos; at = manual.find("\\-", at))
        manual.erase(at, 1);
    EXPECT_EQ(OptionsNamedIn(manual, shortNames), table);
}

// Help or a version nobody can read (standard output a pipe whose reader has gone) is no success:
// the program is not killed by SIGPIPE, it says so on standard error and fails.
TEST(CommandLineTest, HelpThatCannotBeWrittenFailsTheRun)
{
    TTempDir dir;
    for (const char* request : {"--help", "--version"}) {
        SCOPED_TRACE(request);
        const TRun run = RunCli(dir, {request}, {.Out = TStream::ClosedPipe});
        // RunCli starts the child with SIGPIPE at its default action, so a program that did not
        // deal with the signal itself would be killed, and Signal would be SIGPIPE and ExitCode
        // -1.
        EXPECT_EQ(run.Signal, 0);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, "ombrelune-cli: Cannot write standard output\n");
    }
}

// The same bytes as the window's conversion, which goes through ConvertFile.
TEST(CommandLineTest, WritesWhatTheWindowWritesAndSaysNothing)
{
    const struct {
        const char* Command;
        TDirection Direction;
        const char* Input;
    } cases[] = {
        {"hex2srec", TDirection::HexToSRec, "sample.hex"},
        {"srec2hex", TDirection::SRecToHex, "sample.srec"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Command);
        // Each row needs a fresh folder: the command runs without --force and would refuse an
        // output left by the row before.
        TTempDir dir;
        ASSERT_TRUE(ConvertFile(row.Direction, FixturePath(row.Input), dir.File("window")));
        const TRun run = RunCli(dir, {row.Command, FixturePath(row.Input), dir.File("cli")});
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "");
        EXPECT_EQ(ReadBytes(dir.File("cli")), ReadBytes(dir.File("window")));
    }
}

// The run is given -f, so an existing output cannot be what stops it. The folder must stay empty,
// which rules out an empty or temporary output file as well.
TEST(CommandLineTest, AMissingInputIsAnError)
{
    TTempDir dir;
    const std::string input = dir.File("none.hex");
    const TRun run = RunCli(dir, {"-f", "hex2srec", input, dir.File("out.s19")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "ombrelune-cli: " + input + ": no such input file\n");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

// A refusal is status 1 rather than 2, since the command line is well formed and only the state of
// the disk stands in the way.
TEST(CommandLineTest, AnExistingOutputIsReplacedOnlyWhenForced)
{
    TTempDir dir;
    const std::string output = dir.File("out.s19");
    WriteBytes(output, "keep me\r\n");

    const TRun refused = RunCli(dir, {"hex2srec", FixturePath("sample.hex"), output});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_EQ(refused.Err,
              "ombrelune-cli: " + output + ": output file exists; use --force to replace it\n");
    EXPECT_EQ(ReadBytes(output), "keep me\r\n");

    // The old content is put back for each spelling; otherwise the second run would write over a
    // file that already holds the expected bytes and prove nothing.
    for (const char* force : {"-f", "--force"}) {
        WriteBytes(output, "keep me\r\n");
        const TRun forced = RunCli(dir, {"hex2srec", FixturePath("sample.hex"), output, force});
        EXPECT_EQ(forced.ExitCode, 0);
        EXPECT_EQ(forced.Err, "");
        EXPECT_EQ(ReadBytes(output), ReadFixture("sample.hex.s19"));
    }
    // No temporary or backup file may remain beside the output after the refused run or the forced
    // ones.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.s19"});
}

// Behind "--" even "-f" is a file name. The program runs inside the folder so that the names can
// begin with a dash; a full path would begin with a slash and could not be taken for an option.
TEST(CommandLineTest, DoubleDashEndsTheOptions)
{
    TTempDir dir;
    WriteBytes(dir.File("-f"), ReadFixture("sample.hex"));
    const TRun run = RunCli(dir, {"hex2srec", "--", "-f", "-out.s19"}, {dir.Path().string()});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadBytes(dir.File("-out.s19")), ReadFixture("sample.hex.s19"));
}

// An Intel HEX file of 64 records of 16 bytes: its S-record form is over 2 KiB.
std::string SixtyFourRecords()
{
    // Addresses run from 0 to 63 * 16 = 1008 and fit in the 16 bits of a record's own address
    // field, so the file needs no extended address records.
    std::string text;
    THexRec record;
    record.Count = 16;
    for (std::uint32_t k = 0; k < 64; ++k) {
        record.Address = k * 16;
        text += THexFile::FormatLine(record) + "\r\n";
    }
    return text + ":00000001FF\r\n";
}

// A failed conversion exits with 1, says why in one line, and leaves the old output as it was.
TEST(CommandLineTest, AFailedConversionLeavesTheOutputUntouched)
{
    const struct {
        const char* Command;
        std::string Input;
        rlim_t FileSizeLimit;
        const char* Error;
    } cases[] = {
        {"srec2hex", "S00600004844521B\r\nS30800001000010203E1\r\nS2030000FC\r\n", 0,
         "ombrelune-cli: {in}:3: '$' is not a valid integer value\n"},
        {"hex2srec", SixtyFourRecords(), 1024,
         "ombrelune-cli: Cannot write file \"{out}\": File too large\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Error);
        TTempDir dir;
        const std::string input = dir.File("in");
        const std::string output = dir.File("out");
        WriteBytes(input, row.Input);
        WriteBytes(output, "keep me\r\n");
        // --force gets the run past the check for an existing output, so that the failure comes
        // from the conversion. RunCli sets no limit when FileSizeLimit is 0.
        const TRun run = RunCli(dir, {row.Command, "--force", input, output},
                                {.Folder = "", .FileSizeLimit = row.FileSizeLimit});
        // A program killed by SIGXFSZ would give -1, so status 1 also shows that the limit reached
        // it as a failed write.
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, WithPaths(row.Error, input, output));
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(ReadBytes(output), "keep me\r\n");
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in", "out"}));
    }
}

// The first ten lines read past are told one by one and the rest only counted. The result must
// equal that of the unchanged sample, so these lines leave no trace in it.
TEST(CommandLineTest, WarnsAboutLinesReadPastAndStillConverts)
{
    TTempDir dir;
    const std::string input = dir.File("fw.hex");
    std::string text = ReadFixture("sample.hex");
    const std::size_t secondLine = text.find('\n') + 1;
    std::string junk;
    for (int k = 0; k < 12; ++k)
        junk += k == 5 ? ":00000001FE\r\n" : "junk\r\n";
    WriteBytes(input, text.insert(secondLine, junk));
    const TRun run = RunCli(dir, {"hex2srec", input, dir.File("fw.s19")});
    EXPECT_EQ(run.ExitCode, 0);
    std::string expected;
    for (int line = 2; line <= 11; ++line) {
        expected += "ombrelune-cli: warning: " + input + ":" + std::to_string(line) +
                    ": line read past: " +
                    (line == 7 ? "checksum is FF, the record says FE" : "not a record") + "\n";
    }
    expected += "ombrelune-cli: warning: " + input + ": 2 more lines read past\n";
    EXPECT_EQ(run.Err, expected);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(ReadBytes(dir.File("fw.s19")), ReadFixture("sample.hex.s19"));
}

// One line read past is enough to fail a strict run, and it is told as an error, without the word
// "warning".
TEST(CommandLineTest, StrictTurnsALineReadPastIntoAFailureAndWritesNothing)
{
    TTempDir dir;
    const std::string input = dir.File("fw.s19");
    const std::string output = dir.File("fw.hex");
    WriteBytes(input, "S00600004844521B\r\nS30800001000010203E2\r\nS4030000FC\r\n"
                      "S30800001000010203E1\r\n");
    // The first pass must create no output and the second must leave the old one alone. Both give
    // -f, so that the old file is not the reason for the failure.
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing);
        if (existing)
            WriteBytes(output, "keep me\r\n");
        const TRun run = RunCli(dir, {"--strict", "-f", "srec2hex", input, output});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, "ombrelune-cli: " + input +
                               ":2: line read past: checksum is E1, the record says E2\n");
        EXPECT_EQ(dir.Entries(), existing ? (std::vector<std::string>{"fw.hex", "fw.s19"})
                                          : std::vector<std::string>{"fw.s19"});
    }
    EXPECT_EQ(ReadBytes(output), "keep me\r\n");

    // On a file without such lines strict changes nothing. --force is needed because the output
    // from the loop's second pass is still there.
    const TRun clean =
        RunCli(dir, {"srec2hex", FixturePath("sample.srec"), output, "--force", "--strict"});
    EXPECT_EQ(clean.ExitCode, 0);
    EXPECT_EQ(clean.Err, "");
    EXPECT_EQ(ReadBytes(output), ReadFixture("sample.srec.hex"));
}

// The file of a user's report: objcopy writes extended segment address records for an image
// between 64 KiB and 1 MiB. Both directions give the image srec_cat's family reads from it.
TEST(CommandLineTest, AnObjcopyImageWithSegmentAddressesConvertsBothWays)
{
    if (!HavePeerTools())
        GTEST_SKIP() << "objcopy or srec_cmp is not installed";
    TTempDir dir;
    ASSERT_TRUE(MakeObjcopySegmentImage(dir.File("t.hex")));
    const TRun toSRec = RunCli(dir, {"hex2srec", dir.File("t.hex"), dir.File("t.s19")});
    EXPECT_EQ(toSRec.ExitCode, 0);
    EXPECT_EQ(toSRec.Err, "");
    // The files are in different formats, so the memory images they describe are compared and not
    // their text.
    EXPECT_TRUE(SameImage(dir.File("t.hex"), "-intel", dir.File("t.s19"), "-motorola"));
    // The way back starts from the program's own S-records and is checked against the first file,
    // so an address lost in either direction shows.
    const TRun toHex = RunCli(dir, {"srec2hex", dir.File("t.s19"), dir.File("back.hex")});
    EXPECT_EQ(toHex.ExitCode, 0);
    EXPECT_EQ(toHex.Err, "");
    EXPECT_TRUE(SameImage(dir.File("t.hex"), "-intel", dir.File("back.hex"), "-intel"));
}

// The input is good and the output's folder is missing, so the message must name the output and
// end with the system's reason.
TEST(CommandLineTest, AnOutputThatCannotBeCreatedIsNamed)
{
    TTempDir dir;
    const std::string output = dir.File("no-folder/out.s19");
    const TRun run = RunCli(dir, {"hex2srec", FixturePath("sample.hex"), output});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err,
              "ombrelune-cli: Cannot create file \"" + output + "\": No such file or directory\n");
}

} // namespace

namespace {

// A bad size is a usage error. The message gives the range that holds for the command in use and
// repeats the value as it was typed.
TEST(CommandLineRecordSizeTest, RefusesSizesTheWriterCannotHold)
{
    // A record's count is one byte, at most 255. In an S3 record it covers four address bytes and
    // the checksum besides the data, which leaves 255 - 5 = 250; in Intel HEX it counts the data
    // alone. The rows also try a negative number, a trailing letter, an empty value and a number
    // too large for 32 bits.
    const struct {
        const char* Command;
        const char* Size;
        const char* Range;
    } cases[] = {
        {"hex2srec", "0", "1 to 250 for hex2srec (S3 records)"},
        {"hex2srec", "251", "1 to 250 for hex2srec (S3 records)"},
        {"srec2hex", "256", "1 to 255 for srec2hex (Intel HEX records)"},
        {"srec2hex", "-1", "1 to 255 for srec2hex (Intel HEX records)"},
        {"srec2hex", "16x", "1 to 255 for srec2hex (Intel HEX records)"},
        {"srec2hex", "", "1 to 255 for srec2hex (Intel HEX records)"},
        {"hex2srec", "99999999999", "1 to 250 for hex2srec (S3 records)"},
    };
    TTempDir dir;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Size);
        // "-1" comes right after --record-size and is read as its value, not as an unknown option.
        // The srec2hex rows get an Intel HEX file too, which does not matter because the size is
        // what gets reported.
        const TRun run = RunCli(dir, {"--record-size", row.Size, row.Command,
                                      FixturePath("sample.hex"), dir.File("out")});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Err, std::string("ombrelune-cli: --record-size must be a number from ") +
                               row.Range + ", not '" + row.Size +
                               "' (see 'ombrelune-cli --help')\n");
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

// The command line hands the size to the writers, whose cutting the core tests check byte for
// byte.
TEST(CommandLineRecordSizeTest, WritesRecordsOfTheSizeAsked)
{
    // The rows cover both spellings of the option, the upper limits 250 and 255, the lower limit 1
    // and a hexadecimal value.
    const struct {
        std::vector<std::string> Option;
        const char* Command;
        TDirection Direction;
        const char* Input;
        std::int32_t RecordSize;
    } cases[] = {
        {{"--record-size", "16"}, "hex2srec", TDirection::HexToSRec, "sample.hex", 16},
        {{"--record-size=250"}, "hex2srec", TDirection::HexToSRec, "sample.hex", 250},
        {{"--record-size", "1"}, "srec2hex", TDirection::SRecToHex, "sample.srec", 1},
        {{"--record-size", "255"}, "srec2hex", TDirection::SRecToHex, "sample.srec", 255},
        {{"--record-size", "0x10"}, "srec2hex", TDirection::SRecToHex, "sample.srec", 16},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.RecordSize);
        TTempDir dir;
        TConversionOptions options;
        options.RecordSize = row.RecordSize;
        // The reference is made from the number in RecordSize, not from the option's text, so the
        // row with 0x10 passes only if the command line reads it as 16.
        ASSERT_TRUE(
            ConvertFile(row.Direction, FixturePath(row.Input), dir.File("expected"), options));
        std::vector<std::string> arguments = row.Option;
        arguments.insert(arguments.end(), {row.Command, FixturePath(row.Input), dir.File("cli")});
        const TRun run = RunCli(dir, arguments);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(ReadBytes(dir.File("cli")), ReadBytes(dir.File("expected")));
    }
}

// The reports that are no line read past read as warnings of their own, and --strict refuses
// them as it refuses a line read past.
TEST(CommandLineTest, WarnsAboutLinesAfterTheEndCharactersAfterAChecksumAndAMissingEnd)
{
    TTempDir dir;
    WriteBytes(dir.File("joined.hex"), ":0100000011EE\r\n:00000001FF\r\n:0100010022DC\r\n"
                                       ":00000001FF\r\n");
    WriteBytes(dir.File("long.hex"), ":0100000011EE00\r\n:00000001FF\r\n");
    WriteBytes(dir.File("cut.hex"), ":0100000011EE\r\n");
    const struct {
        const char* File;
        std::string Warning;
    } cases[] = {
        {"joined.hex",
         ":3: line read past: after the end-of-file record, and 1 more line after it"},
        {"long.hex", ":1: 2 characters after the checksum"},
        {"cut.hex", ": no end-of-file record: the file may be cut short"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.File);
        const std::string input = dir.File(row.File);
        // All rows write the same out.s19, hence -f.
        const TRun run = RunCli(dir, {"-f", "hex2srec", input, dir.File("out.s19")});
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Err, "ombrelune-cli: warning: " + input + row.Warning + "\n");
        // The rows share one result, the byte 11 at address 0. For joined.hex this shows that the
        // byte 22 behind the end record is dropped, and for long.hex that the record with extra
        // characters is kept.
        EXPECT_EQ(ReadBytes(dir.File("out.s19")), "S3060000000011E8\r\nS70500000000FA\r\n");
        // Strict gives the same text without "warning: ". It gets an output name of its own, which
        // no row may create, so it needs no -f.
        const TRun strict = RunCli(dir, {"--strict", "hex2srec", input, dir.File("strict.s19")});
        EXPECT_EQ(strict.ExitCode, 1);
        EXPECT_EQ(strict.Err, "ombrelune-cli: " + input + row.Warning + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir.File("strict.s19")));
    }
}

// info reads a file as the conversions do, so it tells the same warnings.
TEST(CommandLineTest, InfoTellsTheWarningsAConversionGives)
{
    TTempDir dir;
    WriteBytes(dir.File("fw.hex"), ":0100000011EE00\r\n:00000001FF\r\n:0100010022DC\r\n");
    const TRun run = RunCli(dir, {"info", dir.File("fw.hex")});
    EXPECT_EQ(run.ExitCode, 0);
    // info puts the warnings on standard output, where the conversions use standard error. The
    // test looks for these pieces only and leaves the rest of the report open.
    for (const std::string warning : {":1: 2 characters after the checksum",
                                      ":3: line read past: after the end-of-file record"})
        EXPECT_NE(run.Out.find(dir.File("fw.hex") + warning + "\n"), std::string::npos) << run.Out;
}

// Not one record of the command's input format: an error that names the file and, when it holds
// the other format, the command for it; the old output stays. Blank lines alone still convert.
TEST(CommandLineTest, AFileWithoutOneRecordOfItsFormatFailsAndKeepsTheOutput)
{
    // The first two rows are correct records of the other format, so the error can name the right
    // command. The third is an S-record whose count of 7 promises two bytes more than the five
    // that follow; its format is right but it is unreadable, so there is no other command to
    // suggest.
    const struct {
        const char* Command;
        std::string Input;
        std::string Error;
    } cases[] = {
        {"hex2srec", "S1050100AABB94\r\n",
         ": no Intel HEX record could be read: it holds S-records (use srec2hex)\n"},
        {"srec2hex", ":02010000AABB98\r\n",
         ": no S-record could be read: it holds Intel HEX records (use hex2srec)\n"},
        {"srec2hex", "S1070100AABB94\r\n", ": no S-record could be read\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Input);
        TTempDir dir;
        WriteBytes(dir.File("in"), row.Input);
        WriteBytes(dir.File("out"), "keep me\r\n");
        const TRun run = RunCli(dir, {"-f", row.Command, dir.File("in"), dir.File("out")});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, "ombrelune-cli: " + dir.File("in") + row.Error);
        EXPECT_EQ(ReadBytes(dir.File("out")), "keep me\r\n");
        // The same failure through streams names standard input instead of a path, and nothing may
        // have reached standard output.
        const TRun piped = RunCli(dir, {row.Command, "-", "-"}, {.Input = dir.File("in")});
        EXPECT_EQ(piped.ExitCode, 1);
        EXPECT_EQ(piped.Err, "ombrelune-cli: standard input" + row.Error);
        EXPECT_EQ(piped.Out, "");
    }
    // A blank line does not count as a record that could not be read. The result is an S7 record
    // alone, with start address 0.
    TTempDir dir;
    WriteBytes(dir.File("blank"), "\r\n\r\n");
    EXPECT_EQ(RunCli(dir, {"hex2srec", dir.File("blank"), dir.File("out")}).ExitCode, 0);
    EXPECT_EQ(ReadBytes(dir.File("out")), "S70500000000FA\r\n");
}

// Without start addresses the outputs are the bytes written before S7 and 05 records were: only
// the S7 line and the 05 line of sample.hex's round trip go.
TEST(CommandLineTest, DisablingTheStartAddressWritesNoTerminationOrStartRecord)
{
    TTempDir dir;
    // The value may be joined with "=" or follow as an argument of its own. -f lets the second
    // pass write over the file of the first.
    for (const std::vector<std::string>& option :
         {std::vector<std::string>{"--disable=exec-start-address"},
          std::vector<std::string>{"--disable", "exec-start-address"}}) {
        std::vector<std::string> arguments = option;
        arguments.insert(arguments.end(),
                         {"-f", "hex2srec", FixturePath("sample.hex"), dir.File("fw.s19")});
        const TRun run = RunCli(dir, arguments);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        std::string expected = ReadFixture("sample.hex.s19");
        // With one argument erase cuts to the end of the text, which fits because S7 is the last
        // record. The fixture must contain it, since erase throws when find has found nothing.
        expected.erase(expected.find("S70508000000F2\r\n"));
        EXPECT_EQ(ReadBytes(dir.File("fw.s19")), expected);
    }
    RunCli(dir, {"srec2hex", FixturePath("sample.hex.s19"), dir.File("with.hex")});
    // Makes sure that the start record is written without the option, directly before the end
    // record; otherwise its absence below would prove nothing.
    EXPECT_NE(ReadBytes(dir.File("with.hex")).find(":0400000508000000EF\r\n:00000001FF\r\n"),
              std::string::npos);
    RunCli(dir, {"--disable=exec-start-address", "srec2hex", FixturePath("sample.hex.s19"),
                 dir.File("without.hex")});
    std::string without = ReadBytes(dir.File("with.hex"));
    // The record has 19 characters, and CR and LF make 21. The end-of-file record behind it stays,
    // for it is needed with or without a start address.
    without.erase(without.find(":0400000508000000EF\r\n"), 21);
    EXPECT_EQ(ReadBytes(dir.File("without.hex")), without);
}

// "-" reads standard input and writes standard output, byte for byte what files get.
TEST(CommandLineStreamsTest, ADashIsStandardInputOrOutput)
{
    const struct {
        const char* Command;
        const char* Input;
        const char* Expected;
    } cases[] = {
        {"hex2srec", "sample.hex", "sample.hex.s19"},
        {"srec2hex", "sample.srec", "sample.srec.hex"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Command);
        TTempDir dir;
        const std::string expected = ReadFixture(row.Expected);
        // RunCli opens this file as the child's standard input, so the program is given only the
        // dash and not the file's name.
        const TStart fromInput{.Input = FixturePath(row.Input)};

        TRun run = RunCli(dir, {row.Command, "-", dir.File("out")}, fromInput);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(ReadBytes(dir.File("out")), expected);

        run = RunCli(dir, {row.Command, FixturePath(row.Input), "-"});
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Out, expected);
        EXPECT_EQ(run.Err, "");

        run = RunCli(dir, {row.Command, "-", "-"}, fromInput);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(run.Out, expected);
        // Only the first run names an output in this folder; the two that write to standard output
        // may leave nothing in it.
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out"});
    }
}

// A file really called "-" lies in the working folder. If the dash were taken as its name, the run
// would be refused for want of --force or the file would be replaced, and the checks on the status
// and the content rule out both.
TEST(CommandLineStreamsTest, StandardOutputNeedsNoForceAndAFileNamedDashStaysAsItWas)
{
    TTempDir dir;
    WriteBytes(dir.File("-"), "keep me\r\n");
    const TRun run =
        RunCli(dir, {"--record-size", "16", "hex2srec", FixturePath("sample.hex"), "-"},
               {.Folder = dir.Path().string()});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    // The record size has to reach standard output as well, so the reference is written with 16
    // too.
    TConversionOptions options;
    options.RecordSize = 16;
    ASSERT_TRUE(ConvertFile(TDirection::HexToSRec, FixturePath("sample.hex"), dir.File("expected"),
                            options));
    EXPECT_EQ(run.Out, ReadBytes(dir.File("expected")));
    EXPECT_EQ(ReadBytes(dir.File("-")), "keep me\r\n");
}

// A message that would begin with a path says "standard input" in its place and keeps the line
// number.
TEST(CommandLineStreamsTest, AFailureOnStandardInputNamesIt)
{
    TTempDir dir;
    WriteBytes(dir.File("in"), "S00600004844521B\r\nS30800001000010203E1\r\nS2030000FC\r\n");
    const TRun run = RunCli(dir, {"srec2hex", "-", "-"}, {.Input = dir.File("in")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "ombrelune-cli: standard input:3: '$' is not a valid integer value\n");
    EXPECT_EQ(run.Out, "");

    // A folder can be opened for reading, so the child starts as usual and the failure comes when
    // the program reads from it.
    const TRun folder = RunCli(dir, {"srec2hex", "-", "-"}, {.Input = dir.Path().string()});
    EXPECT_EQ(folder.ExitCode, 1);
    EXPECT_EQ(folder.Err, "ombrelune-cli: Cannot read standard input: Is a directory\n");
}

} // namespace
