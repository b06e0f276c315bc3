// ombrelune-cli info and compare, run as a user's shell runs them, on files, pipes, FIFOs and
// standard input; compare is checked against srec_cmp, and outputs of another record size are read
// back by srec_cat and objcopy.
#include "core/ImageFile.h"

#include "CliRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sys/wait.h>

namespace {

// The whole output is compared as one string, so the order of the lines and their wording are part
// of what is tested: a script may pick a fact by its place or its label.
TEST(InfoTest, TellsOneFactALine)
{
    TTempDir dir;
    const std::string path = FixturePath("overlap.hex");
    const TRun run = RunCli(dir, {"info", path});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "");
    // The counts hang together: 38 data bytes are all the bytes the data records carry, and the 4
    // addresses written a second time leave 38 - 4 = 34 in the image, which is also the sum of the
    // two ranges, 32 + 2.
    EXPECT_EQ(run.Out, "file: " + path +
                           "\n"
                           "format: Intel HEX\n"
                           "records 00 (data): 4\n"
                           "records 01 (end of file): 1\n"
                           "records 04 (extended linear address): 2\n"
                           "records 05 (start linear address): 1\n"
                           "data bytes: 38\n"
                           "image bytes: 34\n"
                           "ranges: 2\n"
                           "range: 08000000-0800001F (32 bytes)\n"
                           "range: 08010000-08010001 (2 bytes)\n"
                           "overlaps: 4 bytes written more than once, first at 08000008\n"
                           "start address: 08000131 (record 05)\n"
                           "lines read past: 0\n");
}

TEST(InfoTest, ListsTheLinesReadPastAsTheWarningsGiveThem)
{
    TTempDir dir;
    const std::string path = dir.File("fw.hex");
    WriteBytes(path, ":0100000001FE\n; built by hand\n:0100010002FC\n:0100020003FD\n:00000001FF\n");
    const TRun info = RunCli(dir, {"info", path});
    EXPECT_EQ(info.ExitCode, 0);
    const std::string expected = path + ":2: line read past: not a record\n" + path +
                                 ":4: line read past: checksum is FA, the record says FD\n";
    // The output is searched instead of compared whole, since the facts before the list are the
    // business of the test above. The count and the list are looked for together, so nothing may
    // come between them.
    EXPECT_NE(info.Out.find("lines read past: 2\n" + expected), std::string::npos) << info.Out;

    // The same file goes through a conversion, which succeeds too but tells the lines on standard
    // error, with the program's name and "warning:" in front. From the path on, the text has to be
    // that of info.
    const TRun convert = RunCli(dir, {"hex2srec", path, dir.File("fw.s19")});
    EXPECT_EQ(convert.ExitCode, 0);
    EXPECT_EQ(convert.Err, "ombrelune-cli: warning: " + path +
                               ":2: line read past: not a record\nombrelune-cli: warning: " + path +
                               ":4: line read past: checksum is FA, the record says FD\n");
}

TEST(InfoTest, JsonGivesTheSameFactsAsOneObject)
{
    TTempDir dir;
    // The quotes in the name make the JSON writer escape something. The expected text below spells
    // the name with backslashes, while the directory's own path is expected to come out unchanged.
    const std::string path = dir.File("fw \"1\".s19");
    // The second S3 line repeats the first with E2 for its checksum: 08 + 10 + 01 + 02 + 03 = 1E,
    // whose ones' complement is E1. It must add nothing to the counts: S3 stays at 1 and
    // data_bytes at 6, three bytes from the S3 and three from the S1. These two write the same
    // addresses, hence an image of 3 bytes and an overlap of 3.
    WriteBytes(path, "S00600004844521B\r\nS30800001000010203E1\r\nS30800001000010203E2\r\n"
                     "S1061000010203E3\r\n"
                     "S70508000131C0\r\n");
    const TRun run = RunCli(dir, {"info", "--json", path});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "{\"file\":\"" + dir.File("fw \\\"1\\\".s19") +
                           "\",\"format\":\"S-records\",\"records\":{\"S0\":1,\"S1\":1,\"S3\":1,"
                           "\"S7\":1},\"data_bytes\":6,\"image_bytes\":3,\"ranges\":[{\"first\":"
                           "\"00001000\",\"last\":\"00001002\",\"bytes\":3}],\"overlaps\":{"
                           "\"bytes\":3,\"first\":\"00001000\"},\"start_addresses\":[{\"record\":"
                           "\"S7\",\"address\":\"08000131\"}],\"start_address\":\"08000131\","
                           "\"lines_read_past\":{\"count\":1,"
                           "\"lines\":[{\"line\":3,\"reason\":\"checksum is E1, the record says "
                           "E2\"}]}}\n");
}

TEST(InfoTest, AFileOfNeitherFormatHoldsNothingAndAMissingFileFails)
{
    TTempDir dir;
    // Text without any record is an answer for info, "format: none" with status 0, whereas compare
    // refuses the same content with status 2. The lines are not counted as read past either, as
    // there is no record among them.
    WriteBytes(dir.File("notes.txt"), "hello\n");
    const TRun run = RunCli(dir, {"info", dir.File("notes.txt")});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "file: " + dir.File("notes.txt") +
                           "\nformat: none\ndata bytes: 0\nimage bytes: 0\nranges: 0\n"
                           "overlaps: none\nlines read past: 0\n");

    const TRun missing = RunCli(dir, {"info", dir.File("none.hex")});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_EQ(missing.Err, "ombrelune-cli: " + dir.File("none.hex") + ": no such file\n");
    EXPECT_EQ(missing.Out, "");
}

// The statuses follow the habit of cmp and diff: 0 for equal, 1 for different. Differing bytes are
// counted and the lowest address is shown; a differing start address gets a line of its own and is
// enough to make the files differ.
TEST(CompareTest, TellsWhetherTwoFilesHoldTheSameImageAndStartAddress)
{
    // 01 02 at 0, started at 0x100: by a 05 record, and by a 03 record of CS 0x10, IP 0
    const std::string WithStart05 = ":020000000102FB\r\n:0400000500000100F6\r\n:00000001FF\r\n";
    const std::string WithStart03 = ":020000000102FB\r\n:0400000300100000E9\r\n:00000001FF\r\n";
    const struct {
        const char* Name;
        std::string A;
        std::string B;
        int ExitCode;
        const char* Out;
        // Empty by default, so that a row names options only when it needs them.
        std::vector<std::string> Options = {};
    } cases[] = {
        {"HEX and S-records, records of other sizes", ReadFixture("sample.hex"),
         ReadFixture("sample.hex.s19"), 0, "equal: 44 bytes\n"},
        {"the later record wins", ":020000001122CB\r\n:0100010033CB\r\n:00000001FF\r\n",
         "S307000000001133B4\r\n", 0, "equal: 2 bytes\n"},
        {"a different byte", ":020000001122CB\r\n:00000001FF\r\n", "S307000000001133B4\r\n", 1,
         "different: 1 byte\nfirst difference at 00000001: A has 22, B has 33\n"},
        {"only in A", ":020000001122CB\r\n:00000001FF\r\n", "S3060000000122D6\r\n", 1,
         "different: 1 byte\nfirst difference at 00000000: only in A (11)\n"},
        {"only in B", "", "S306000000001DDC\r\n", 1,
         "different: 1 byte\nfirst difference at 00000000: only in B (1D)\n"},
        {"an empty file and an empty image", "", ":00000001FF\r\n", 0, "equal: 0 bytes\n"},
        {"the same start, linear and as a segment", WithStart05, WithStart03, 0,
         "equal: 2 bytes\n"},
        {"a start in A only", WithStart05, ":020000000102FB\r\n:00000001FF\r\n", 1,
         "different: start address\nstart address: A has 00000100, B has none\n"},
        {"other bytes and other starts", WithStart05, "S1050000010AEF\r\nS9030001FB\r\n", 1,
         "different: 1 byte\nfirst difference at 00000001: A has 02, B has 0A\n"
         "start address: A has 00000100, B has 00000001\n"},
        {"the start left out",
         WithStart05,
         "S10500000102F7\r\nS9030001FB\r\n",
         0,
         "equal: 2 bytes\n",
         {"--disable=exec-start-address"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        TTempDir dir;
        WriteBytes(dir.File("a"), row.A);
        WriteBytes(dir.File("b"), row.B);
        std::vector<std::string> arguments{"compare", dir.File("a"), dir.File("b")};
        // The options go after the two file names, so the rows that have some also check that an
        // option is accepted at the end of the command line.
        arguments.insert(arguments.end(), row.Options.begin(), row.Options.end());
        const TRun run = RunCli(dir, arguments);
        EXPECT_EQ(run.ExitCode, row.ExitCode);
        EXPECT_EQ(run.Out, row.Out);
        EXPECT_EQ(run.Err, "");
    }
}

TEST(CompareTest, AFileThatCannotBeReadIsAnErrorOfStatusTwo)
{
    TTempDir dir;
    WriteBytes(dir.File("notes.txt"), "hello\n");
    WriteBytes(dir.File("bad.s19"), "S30800001000010203E1\r\nS2030000FC\r\n");
    const std::string good = FixturePath("sample.hex");
    // An empty file is absent here on purpose: compare takes it as an empty image, as the test
    // above shows. A text without records is refused, and a directory is reported like a missing
    // file.
    const struct {
        std::string A;
        std::string Error;
    } cases[] = {
        {dir.File("none.hex"), dir.File("none.hex") + ": no such file"},
        {dir.File("notes.txt"), dir.File("notes.txt") + ": no Intel HEX or S-record line found"},
        {dir.File("bad.s19"), dir.File("bad.s19") + ":2: '$' is not a valid integer value"},
        {dir.Path().string(), dir.Path().string() + ": no such file"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Error);
        // The unreadable file is given first as A, then as B. Either way there must be one error
        // line and no result, so that status 2 cannot be mistaken for the 1 of differing images.
        for (const auto& files : {std::vector{row.A, good}, std::vector{good, row.A}}) {
            const TRun run = RunCli(dir, {"compare", files[0], files[1]});
            EXPECT_EQ(run.ExitCode, 2);
            EXPECT_EQ(run.Err, "ombrelune-cli: " + row.Error + "\n");
            EXPECT_EQ(run.Out, "");
        }
    }
}

// What the README promises: compare checks any conversion. Every fixture of either format is
// converted, with the window's record size and with 16 bytes, and compares equal to its output.
TEST(CompareTest, EveryConversionOfTheTestDataComparesEqual)
{
    // Counts the fixtures that were really converted; the check after the loop keeps the test from
    // passing when the directory holds hardly any image to convert.
    int converted = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(PathFromUtf8(OMBRELUNE_TEST_DATA))) {
        const std::string input = Utf8Of(entry.path());
        // The library itself tells the format, from the content and not from the file's extension,
        // and this picks the command. Files holding neither format are skipped, so other test data
        // may lie in the same directory.
        TImageFile image;
        LoadImageFile(input, image);
        if (image.Format == TFileFormat::None)
            continue;
        const char* command = image.Format == TFileFormat::IntelHex ? "hex2srec" : "srec2hex";
        for (const char* recordSize : {"128", "16"}) {
            SCOPED_TRACE(input + " " + recordSize);
            TTempDir dir;
            const std::string output = dir.File("out");
            // A failed conversion stops the whole test, since comparing with an output that was
            // not written would only add a misleading second failure.
            ASSERT_EQ(RunCli(dir, {"--record-size", recordSize, command, input, output}).ExitCode,
                      0);
            const TRun run = RunCli(dir, {"compare", input, output});
            EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
            EXPECT_TRUE(run.Out.starts_with("equal: ")) << run.Out;
        }
        ++converted;
    }
    EXPECT_GE(converted, 4);
}

// A user's shell: runs script with bash in dir, "$CLI" standing for ombrelune-cli; its output and
// errors are caught. The script bounds every command that could wait forever with timeout, so that
// a program that waits for a second writer fails the test instead of hanging it.
TRun RunBash(const TTempDir& dir, const std::string& script)
{
    // The script is run from a file, not passed with -c, so its quotes, redirections and process
    // substitutions need no further escaping.
    WriteBytes(dir.File("run.sh"), script);
    // The paths reach the shell through the environment, which std::system hands on to its child.
    // Quoted there as variables, they may contain spaces.
    setenv("CLI", OMBRELUNE_CLI, 1);
    setenv("RUN_DIR", dir.Path().c_str(), 1);
    // std::system uses sh, which need not know <(...), hence the explicit bash. The output files
    // lie beside the directory, not in it, so the script does not find them among its own files;
    // they are removed below. Standard input is /dev/null unless the script redirects it.
    const int status = std::system(
        "cd \"$RUN_DIR\" && bash run.sh >\"$RUN_DIR.out\" 2>\"$RUN_DIR.err\" </dev/null");
    TRun run;
    // -1 stands for a shell that did not exit normally; no real exit status has that value.
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadBytes(dir.Path().string() + ".out");
    run.Err = ReadBytes(dir.Path().string() + ".err");
    std::remove((dir.Path().string() + ".out").c_str());
    std::remove((dir.Path().string() + ".err").c_str());
    return run;
}

// A pipe, a FIFO and standard input give their bytes once: each file is read once, whichever way
// it comes, and gives the answer the same file on disk gives.
TEST(InspectTest, ReadsEachFileOnceFromPipesFifosAndStandardInput)
{
    TTempDir dir;
    WriteBytes(dir.File("a.hex"), ":020000001122CB\r\n:00000001FF\r\n");
    WriteBytes(dir.File("b.s19"), "S307000000001133B4\r\n");
    WriteBytes(dir.File("sample.hex"), ReadFixture("sample.hex"));
    WriteBytes(dir.File("sample.s19"), ReadFixture("sample.hex.s19"));
    WriteBytes(dir.File("overlap.hex"), ReadFixture("overlap.hex"));
    const std::string different =
        "different: 1 byte\nfirst difference at 00000001: A has 22, B has 33\n";
    // Run inside the directory with a relative name, as the scripts are. The first line, which
    // names the file, differs with the way the file comes in, so the rest is kept from its line
    // end on and put after each expected name.
    const std::string info =
        RunCli(dir, {"info", "overlap.hex"}, {.Folder = dir.Path().string()}).Out;
    const std::string infoFacts = info.substr(info.find('\n'));
    // Without pipefail the status of a pipeline is that of its last command, so the row ending in
    // grep expects grep's 0 for a match. Its count is 1 because the JSON is a single line. The
    // writer of the FIFO runs in the background, as opening a FIFO blocks until the other end is
    // opened too.
    const struct {
        const char* Script;
        int ExitCode;
        std::string Out;
    } cases[] = {
        {"timeout 20 \"$CLI\" compare <(cat a.hex) <(cat b.s19)", 1, different},
        {"timeout 20 \"$CLI\" compare <(cat sample.hex) <(cat sample.s19)", 0, "equal: 44 bytes\n"},
        {"timeout 20 \"$CLI\" compare - b.s19 < a.hex", 1, different},
        {"cat b.s19 | timeout 20 \"$CLI\" compare a.hex -", 1, different},
        {"mkfifo fifo && { timeout 20 cat overlap.hex > fifo & } && timeout 20 \"$CLI\" info fifo",
         0, "file: fifo" + infoFacts},
        {"timeout 20 \"$CLI\" info - < overlap.hex", 0, "file: standard input" + infoFacts},
        {"cat overlap.hex | timeout 20 \"$CLI\" info --json - | grep -c '\"start_addresses\":\\[{'",
         0, "1\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Script);
        const TRun run = RunBash(dir, row.Script);
        // Rows that made no FIFO lose nothing by this: removing a missing name just fails, and the
        // result is not looked at.
        std::remove(dir.File("fifo").c_str());
        EXPECT_EQ(run.ExitCode, row.ExitCode);
        EXPECT_EQ(run.Out, row.Out);
        EXPECT_EQ(run.Err, "");
    }
}

// A file on disk is searched for its first record to its end; a pipe only within the bytes kept to
// read it again, and an endless input without records or line ends is given up there.
TEST(InspectTest, TheFirstRecordIsFoundAnywhereInAFileAndWithinTheKeptBytesOfAPipe)
{
    TTempDir dir;
    // 9 * 1024 lines of 1024 bytes put 9 MiB before the first record. That must stay more than the
    // program keeps of a pipe, or the row that pipes this file would find the record.
    std::string late;
    for (int k = 0; k < 9 * 1024; ++k)
        late += std::string(1023, 'x') + '\n';
    WriteBytes(dir.File("late.hex"), late + ":020000001122CB\r\n:00000001FF\r\n");
    // sed -n 2p picks the "format:" line. The two info rows on a pipe and on /dev/zero expect the
    // same answer, for input that ends and for input that never does and has no line end.
    const struct {
        const char* Script;
        std::string Out;
    } cases[] = {
        {"timeout 20 \"$CLI\" info late.hex | sed -n 2p", "format: Intel HEX\n"},
        {"timeout 20 \"$CLI\" -f convert late.hex -o out.s19 2>/dev/null && cat out.s19",
         "S307000000001122C5\r\nS70500000000FA\r\n"},
        {"cat late.hex | timeout 20 \"$CLI\" info - | sed -n 2p", "format: none\n"},
        {"timeout 20 \"$CLI\" info - < /dev/zero | sed -n 2p", "format: none\n"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Script);
        const TRun run = RunBash(dir, row.Script);
        // Only the output is checked, as the status of these pipelines is sed's. A program that
        // read /dev/zero without end would be stopped by timeout before printing, and the missing
        // line would show here.
        EXPECT_EQ(run.Out, row.Out);
    }
}

// compare and info say what they read past in the words of a conversion's warnings, and --strict
// refuses such a file as a conversion does: one line naming the first, nothing on standard output.
TEST(InspectTest, ReportsLinesReadPastAndStrictRefusesThem)
{
    TTempDir dir;
    const std::string path = dir.File("fw.hex");
    WriteBytes(path, ":0100000001FE\n; built by hand\n:0100010002FC\n:0100020003FD\n:00000001FF\n");
    const std::string clean = dir.File("clean.s19");
    // The bytes 01 at 0 and 02 at 1, which is what the two sound records of fw.hex give. The 03 at
    // address 2 stands in the line with the bad checksum and must not count, or the images would
    // differ.
    WriteBytes(clean, "S3060000000001F8\r\nS3060000000102F6\r\n");
    const std::string warnings =
        "ombrelune-cli: warning: " + path +
        ":2: line read past: not a record\nombrelune-cli: warning: " + path +
        ":4: line read past: checksum is FA, the record says FD\n";
    const std::string refusal = "ombrelune-cli: " + path + ":2: line read past: not a record\n";
    const struct {
        std::vector<std::string> Arguments;
        int ExitCode;
        std::string Out; // of a run that succeeds: not looked at when empty
        std::string Err;
    } cases[] = {
        {{"compare", path, clean}, 0, "equal: 2 bytes\n", warnings},
        {{"compare", clean, path}, 0, "equal: 2 bytes\n", warnings},
        {{"--strict", "compare", clean, path}, 2, "", refusal},
        {{"compare", "--strict", path, clean}, 2, "", refusal},
        {{"compare", "--strict", clean, clean}, 0, "equal: 2 bytes\n", ""},
        {{"info", "--strict", path}, 1, "", refusal},
        {{"info", "--json", "--strict", path}, 1, "", refusal},
        {{"info", "--strict", clean}, 0, "", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Arguments[0] + " " + row.Arguments[1]);
        const TRun run = RunCli(dir, row.Arguments);
        EXPECT_EQ(run.ExitCode, row.ExitCode);
        // An empty Out means two things: after a failure, that nothing may have been printed;
        // after a success, that the row does not care, as for the last one.
        if (!row.Out.empty() || row.ExitCode != 0) {
            EXPECT_EQ(run.Out, row.Out);
        }
        EXPECT_EQ(run.Err, row.Err);
    }
}

// A result nobody can read is no result: the run fails, with one line on standard error, instead
// of ending as done. For compare that is the status of trouble, 2: its 1 says the images differ.
TEST(InspectTest, AResultThatCannotBeWrittenFailsTheRun)
{
    TTempDir dir;
    const std::string sample = FixturePath("sample.hex");
    const std::string other = FixturePath("overlap.hex");
    // The last two rows would end with 0 and 1 if their result could be written. Both must give 2,
    // so the failed write overrides the verdict.
    const struct {
        std::vector<std::string> Arguments;
        int ExitCode;
    } cases[] = {
        {{"info", sample}, 1},
        {{"info", "--json", sample}, 1},
        {{"compare", sample, FixturePath("sample.hex.s19")}, 2},
        {{"compare", sample, other}, 2},
    };
    for (const auto& row : cases) {
        for (const TStream stream : {TStream::Full, TStream::ClosedPipe}) {
            SCOPED_TRACE(row.Arguments[0] + " " + row.Arguments[1] + ", stream " +
                         std::to_string(static_cast<int>(stream)));
            const TRun run = RunCli(dir, row.Arguments, {.Out = stream});
            // Writing to a pipe without a reader raises SIGPIPE, which by default kills the
            // process silently. No signal here means that the program saw the failed write itself
            // and could report it.
            EXPECT_EQ(run.Signal, 0);
            EXPECT_EQ(run.ExitCode, row.ExitCode);
            EXPECT_EQ(run.Err, "ombrelune-cli: Cannot write standard output\n");
        }
    }
}

// The name is pasted into the command as it is, so it should be a plain word. command -v is built
// into the shell and fails for a name it cannot find.
bool HaveTool(const std::string& tool)
{
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The exit status of a shell command, its output kept out of the test's.
int StatusOf(const std::string& command)
{
    // The redirections are appended to the text and so apply to its last command; the callers pass
    // a single command each.
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Files of one random image written by srec_cat in several formats and record sizes, and by us.
class PeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so machines without these tools
        // report the tests as skipped, not failed.
        if (!HaveTool("srec_cat") || !HaveTool("srec_cmp") || !HaveTool("objcopy"))
            GTEST_SKIP() << "srec_cat, srec_cmp or objcopy is not installed";
        // With a fixed seed std::mt19937 gives the same numbers on every platform, so a failure
        // can be repeated with the same image.
        std::mt19937 generator(1313);
        std::string image(5000, '\0');
        for (char& byte : image)
            byte = static_cast<char>(generator());
        WriteBytes(Dir.File("image.bin"), image);
        // Flipping one bit makes exactly one byte differ, at offset 1234 = 0x4D2.
        // CompareAgreesWithSrecCmp relies on this place.
        image[1234] = static_cast<char>(image[1234] ^ 0x01);
        WriteBytes(Dir.File("flipped.bin"), image);
    }

    std::string File(const std::string& name) const { return Dir.File(name); }

    // srec_cat writes the binary at Base in the given output format.
    void SrecCat(const std::string& binary, const std::string& output, const std::string& format)
    {
        // The offset follows the input it belongs to, as srec_cat applies such filters to the file
        // before them. A failing assertion returns from this helper only: the calling test goes
        // on, but is marked as failed.
        ASSERT_EQ(StatusOf("srec_cat " + File(binary) + " -binary -offset " + Base + " -o " +
                           File(output) + " " + format),
                  0);
    }

    TTempDir Dir;
    // 5000 bytes from 0x1FF00 end at 0x21287, so the boundary at 0x20000 is passed after 256 bytes
    // and Intel HEX needs another extended address there. It is kept as text because it is pasted
    // into commands, once with a minus sign before it.
    const std::string Base = "0x0001FF00"; // the image crosses a 64 KiB boundary
};

TEST_F(PeerTest, CompareAgreesWithSrecCmp)
{
    // The peer's files differ in format, record size and address width: an address length of 4
    // gives S3 records, 3 gives S2. None of this may matter to a comparison of images.
    SrecCat("image.bin", "cat16.hex", "-intel -obs=16");
    SrecCat("image.bin", "cat32.s19", "-motorola -address-length=4 -obs=32");
    SrecCat("image.bin", "cat-s2.s19", "-motorola -address-length=3");
    SrecCat("flipped.bin", "flipped.s19", "-motorola -address-length=4");
    ASSERT_EQ(RunCli(Dir, {"--record-size", "16", "hex2srec", File("cat16.hex"), File("our16.s19")})
                  .ExitCode,
              0);
    // Without --record-size, so this output has the program's default size, unlike our16.s19
    // above.
    ASSERT_EQ(RunCli(Dir, {"srec2hex", File("cat32.s19"), File("our128.hex")}).ExitCode, 0);
    const struct {
        const char* A;
        const char* B;
        bool Equal;
    } pairs[] = {
        {"cat16.hex", "cat32.s19", true},    {"cat16.hex", "our16.s19", true},
        {"cat-s2.s19", "our128.hex", true},  {"our16.s19", "our128.hex", true},
        {"cat16.hex", "flipped.s19", false}, {"our128.hex", "flipped.s19", false},
    };
    // srec_cmp is told the format of each file, by an option after its name; the spaces around it
    // separate it from the next name.
    const auto format = [](const std::string& name) {
        return name.ends_with(".hex") ? " -intel " : " -motorola ";
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(std::string(pair.A) + " " + pair.B);
        const int peer =
            StatusOf("srec_cmp " + File(pair.A) + format(pair.A) + File(pair.B) + format(pair.B));
        // srec_cmp answers 2 for files that differ, where our compare answers 1 and keeps 2 for
        // trouble, so the two are expected separately.
        EXPECT_EQ(peer, pair.Equal ? 0 : 2);
        const TRun run = RunCli(Dir, {"compare", File(pair.A), File(pair.B)});
        EXPECT_EQ(run.ExitCode, pair.Equal ? 0 : 1) << run.Out << run.Err;
        if (!pair.Equal) {
            // 0x1FF00 + 0x4D2 = 0x203D2, the address of the flipped byte. The text is checked up
            // to there, as the two byte values after it come from the random image.
            EXPECT_TRUE(run.Out.starts_with("different: 1 byte\nfirst difference at 000203D2: "))
                << run.Out;
        }
    }
}

TEST_F(PeerTest, RecordsOfSixteenBytesReadBackInSrecCatAndObjcopy)
{
    SrecCat("image.bin", "in.hex", "-intel");
    ASSERT_EQ(
        RunCli(Dir, {"--record-size", "16", "hex2srec", File("in.hex"), File("out.s19")}).ExitCode,
        0);
    // The HEX file is made from our own S-record file, so it has been through both conversions
    // when the tools read it.
    ASSERT_EQ(
        RunCli(Dir, {"--record-size", "16", "srec2hex", File("out.s19"), File("out.hex")}).ExitCode,
        0);
    const std::string image = ReadBytes(File("image.bin"));
    for (const auto& [file, format] : {std::pair{"out.s19", "-motorola"}, {"out.hex", "-intel"}}) {
        SCOPED_TRACE(file);
        const std::string back = File(std::string(file) + ".bin");
        // The negative offset moves the image back to address 0. Without it the binary would begin
        // with a gap of 0x1FF00 bytes and not equal image.bin.
        ASSERT_EQ(StatusOf("srec_cat " + File(file) + " " + format + " -offset -" + Base + " -o " +
                           back + " -binary"),
                  0);
        EXPECT_EQ(ReadBytes(back), image);
        // format is a plain character pointer here; making one side a std::string compares the
        // text, not the addresses.
        const std::string objcopyFormat = format == std::string("-intel") ? "ihex" : "srec";
        // objcopy needs no offset, since its binary output begins at the lowest address that holds
        // data. It writes over the file srec_cat made, so the comparison after it is of its own
        // result.
        ASSERT_EQ(StatusOf("objcopy -I " + objcopyFormat + " -O binary " + File(file) + " " + back),
                  0);
        EXPECT_EQ(ReadBytes(back), image);
    }
}

} // namespace
