#include "runtime/TextFile.h"
#include "runtime/Exception.h"
#include "runtime/FaultInjection.h"
#include "runtime/FileSystem.h"
#include "runtime/StreamBuffers.h"

#include "FailingAllocation.h"
#include "MessageOf.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>

#ifdef _WIN32
#include "runtime/WindowsText.h"
#include <windows.h>
#else
#include <csignal>
#include <grp.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

struct TTextFileTestAccess {
    static void SetLineNumber(TTextFile& file, std::int64_t lines) { file.LinesRead = lines; }
};

namespace {

// The reasons a failure message ends with, in the system's own words. POSIX texts are fixed;
// Windows takes them from its message table, whose wording differs between Windows, Wine and
// the user's language, so the test asks it for the text of the error code it expects.
struct TReasons {
    std::string NoSuchFile;
    std::string NoSuchFolder;
    std::string EmptyName;
    std::string IsAFolder;
    std::string OpenForReading;
    std::string IoError;
};

#ifdef _WIN32
const TReasons Reason{
    SystemErrorText(ERROR_FILE_NOT_FOUND),    SystemErrorText(ERROR_PATH_NOT_FOUND),
    SystemErrorText(ERROR_PATH_NOT_FOUND),    "Is a directory",
    SystemErrorText(ERROR_SHARING_VIOLATION), SystemErrorText(ERROR_IO_DEVICE)};
#else
const TReasons Reason{"No such file or directory",    "No such file or directory",
                      "No such file or directory",    "Is a directory",
                      "The file is open for reading", "Input/output error"};
#endif

std::vector<std::string> ReadAllLines(const std::string& path)
{
    TTextFile file(path);
    file.Reset();
    std::vector<std::string> lines;
    std::string line;
    while (!file.Eof()) {
        file.ReadLn(line);
        lines.push_back(line);
    }
    file.Close();
    return lines;
}

struct TLineCase {
    const char* Name;
    std::string Bytes;
    std::vector<std::string> Lines;
};

const std::string Long(TStreamBuffers::BufferSize * 3 + 7, 'x');
// What is kept of a line longer than the text file keeps.
std::string Kept(const std::string& line)
{
    return line.substr(0, TTextFile::LongestLine);
}
const std::string Longest(TTextFile::LongestLine, 'l');

const TLineCase LineCases[] = {
    {"empty file", "", {}},
    {"LF ends lines", "a\nb\n", {"a", "b"}},
    {"CR LF ends lines", "a\r\nb\r\n", {"a", "b"}},
    {"last line without a line end", "a\nbc", {"a", "bc"}},
    {"lone CR is dropped and does not end the line", "a\rb\nc\r", {"ab", "c"}},
    {"CR CR LF", "a\r\r\n", {"a"}},
    {"blank lines", "\n\r\n\n", {"", "", ""}},
    {"Ctrl-Z starting a line ends the input",
     "a\n\x1A"
     "b\nc\n",
     {"a"}},
    {"Ctrl-Z as the first byte",
     "\x1A"
     "a\n",
     {}},
    {"Ctrl-Z inside a line is a character",
     "a\x1A"
     "b\n",
     {"a\x1A"
      "b"}},
    {"8-bit and NUL bytes", std::string("\x80\xFF\0z\n", 5), {std::string("\x80\xFF\0z", 4)}},
    {"line longer than the buffer, cut", Long + "\r\nend", {Kept(Long), "end"}},
    {"CR LF across the buffer end",
     std::string(TStreamBuffers::BufferSize - 1, 'y') + "\r\nz",
     {Kept(std::string(TStreamBuffers::BufferSize - 1, 'y')), "z"}},
    {"the longest line kept whole, then one a character longer, with CRs inside",
     Longest + "\r\n" + Longest + "\r+\n" + "\r" + Longest + "\r\n",
     {Longest, Longest, Longest}},
    {"a byte order mark at the start is dropped", "\xEF\xBB\xBF:a\r\nb\n", {":a", "b"}},
    {"a byte order mark alone", "\xEF\xBB\xBF", {}},
    {"a byte order mark before a blank line", "\xEF\xBB\xBF\r\nb", {"", "b"}},
    {"a byte order mark before Ctrl-Z",
     "\xEF\xBB\xBF\x1A"
     "a\n",
     {}},
    {"a byte order mark elsewhere is kept",
     "a\n\xEF\xBB\xBF"
     "b\n\xEF\xBB\xBF\xEF\xBB\xBF",
     {"a",
      "\xEF\xBB\xBF"
      "b",
      "\xEF\xBB\xBF\xEF\xBB\xBF"}},
    {"the start of a byte order mark is kept", "\xEF\xBB", {"\xEF\xBB"}},
    {"a byte order mark, then a line that fills the rest of the buffer",
     "\xEF\xBB\xBF" + std::string(TStreamBuffers::BufferSize - 3, 'w') + "\nz",
     {Kept(std::string(TStreamBuffers::BufferSize - 3, 'w')), "z"}},
};

TEST(TextFileReadTest, FollowsTheLineRules)
{
    TTempDir dir;
    for (const auto& row : LineCases) {
        SCOPED_TRACE(row.Name);
        WriteBytes(dir.File("in.txt"), row.Bytes);
        EXPECT_EQ(ReadAllLines(dir.File("in.txt")), row.Lines);
    }
}

// A look at the first lines, as a reader that tells the format takes it, then the whole input:
// after Rewind the lines come again from the first, and after TakeOver the other file goes on from
// the line the first stood at, numbering on. Whatever line the look stopped at, with the usual
// buffers and with buffers of 16 bytes, which the kept bytes outgrow and which start the helper's
// read-ahead after the rewind, before the input is taken over.
TEST(TextFileReadTest, ARewindReadsTheFirstLinesAgainAndTakeOverGoesOn)
{
    TTempDir dir;
    const std::string path = dir.File("in.txt");
    for (const std::size_t bufferSize : {std::size_t{0}, std::size_t{16}}) {
        TStreamBuffers::SetBufferSizeForTests(bufferSize);
        for (const auto& row : LineCases) {
            WriteBytes(path, row.Bytes);
            for (std::size_t looked = 0; looked <= row.Lines.size(); ++looked) {
                SCOPED_TRACE(std::string(row.Name) + ", buffer " + std::to_string(bufferSize) +
                             ", lines looked at " + std::to_string(looked));
                TTextFile first(path);
                first.ResetForRewind();
                for (std::size_t k = 0; k < looked && !first.Eof(); ++k)
                    first.ReadLn();
                first.Rewind();
                std::vector<std::string> lines;
                while (lines.size() < looked && !first.Eof())
                    lines.emplace_back(first.ReadLn());
                TTextFile second;
                second.TakeOver(first);
                EXPECT_FALSE(first.IsReading());
                while (!second.Eof())
                    lines.emplace_back(second.ReadLn());
                EXPECT_EQ(lines, row.Lines);
                EXPECT_EQ(second.LineNumber(), static_cast<std::int64_t>(lines.size()));
                EXPECT_EQ(second.FileName(), path);
            }
        }
    }
    TStreamBuffers::SetBufferSizeForTests(0);
}

// The view a reader gets for each line, whether it points into the buffer or at a copy.
std::vector<std::string> ReadAllLineViews(const std::string& path)
{
    TTextFile file(path);
    file.Reset();
    std::vector<std::string> lines;
    while (!file.Eof())
        lines.emplace_back(file.ReadLn());
    file.Close();
    return lines;
}

TEST(TextFileReadTest, LineViewsFollowTheSameRules)
{
    TTempDir dir;
    for (const auto& row : LineCases) {
        SCOPED_TRACE(row.Name);
        WriteBytes(dir.File("in.txt"), row.Bytes);
        EXPECT_EQ(ReadAllLineViews(dir.File("in.txt")), row.Lines);
    }
}

// Lines of every length from 0 to 40, with both line ends and a lone CR now and then, so that a
// line end meets every position of a 16-byte block and the buffer's end falls inside lines, CR
// LF pairs and line ends.
TEST(TextFileReadTest, LineViewsAgreeWithCopiedLinesAtEveryPosition)
{
    TTempDir dir;
    std::string bytes;
    std::vector<std::string> expected;
    for (std::size_t k = 0; bytes.size() < 2 * TStreamBuffers::BufferSize + 100; ++k) {
        std::string line(k % 41, static_cast<char>('a' + k % 26));
        expected.push_back(line);
        const std::size_t half = line.size() / 2;
        const std::string lineEnd = k % 3 == 0 ? "\n" : "\r\n";
        if (k % 97 == 5)
            bytes += line.substr(0, half) + "\r" + line.substr(half) + lineEnd;
        else
            bytes += line + lineEnd;
    }
    WriteBytes(dir.File("in.txt"), bytes);
    EXPECT_EQ(ReadAllLineViews(dir.File("in.txt")), expected);
    EXPECT_EQ(ReadAllLines(dir.File("in.txt")), expected);
}

// A file that was closed, or whose reading another file took over, hands out nothing of what its
// buffer held: reading it fails, and the other file goes on from the line after.
TEST(TextFileReadTest, AClosedFileHasNoLinesLeft)
{
    TTempDir dir;
    const std::string path = dir.File("in.txt");
    WriteBytes(path, "a\nb\nc\n");
    const std::string notOpen = "Cannot read file \"" + path + "\": File not open for reading";

    TTextFile closed(path);
    closed.Reset();
    closed.ReadLn();
    closed.Close();
    EXPECT_EQ(MessageOf([&] { closed.ReadLn(); }), notOpen);

    TTextFile first(path);
    first.Reset();
    first.ReadLn();
    TTextFile second;
    second.TakeOver(first);
    EXPECT_EQ(MessageOf([&] { first.ReadLn(); }), notOpen);
    EXPECT_EQ(second.ReadLn(), "b");
}

TEST(TextFileReadTest, CountsTheLinesRead)
{
    TTempDir dir;
    WriteBytes(dir.File("in.txt"), "a\n\nb");
    TTextFile file(dir.File("in.txt"));
    file.Reset();
    std::string line;
    for (int expected = 1; expected <= 3; ++expected) {
        file.ReadLn(line);
        EXPECT_EQ(file.LineNumber(), expected);
    }
    EXPECT_TRUE(file.Eof());
}

// Every line counts, whichever way it is read, past the largest number of 32 bits.
TEST(TextFileReadTest, CountsLinesPastTheLargest32BitNumber)
{
    TTempDir dir;
    WriteBytes(dir.File("in.txt"), "a\nb\r\nc");
    TTextFile file(dir.File("in.txt"));
    file.Reset();
    const std::int64_t start = std::numeric_limits<std::int32_t>::max() - 1;
    TTextFileTestAccess::SetLineNumber(file, start);
    std::string line;
    for (std::int64_t expected = start + 1; expected <= start + 3; ++expected) {
        file.ReadLn(line);
        EXPECT_EQ(file.LineNumber(), expected);
    }
    EXPECT_TRUE(file.Eof());
}

TEST(TextFileWriteTest, EndsEveryLineWithCrLf)
{
    TTempDir dir;
    const std::string big(TStreamBuffers::BufferSize + 10, 'q');
    TTextFile file(dir.File("out.txt"));
    file.Rewrite();
    file.WriteLn("first");
    file.WriteLn("");
    file.WriteLn(big);
    file.Close();
    EXPECT_EQ(ReadBytes(dir.File("out.txt")), "first\r\n\r\n" + big + "\r\n");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.txt"});
}

// Raw bytes pass both ways untouched by the line rules (a byte order mark, CR, LF, Ctrl-Z, NUL),
// across buffers of every size, and a binary output is replaced as safely as lines.
TEST(TextFileBytesTest, ReadsAndWritesEveryByteAsItIs)
{
    TTempDir dir;
    std::string bytes = "\xEF\xBB\xBF\x1A\r\n\r";
    for (int k = 0; k < 70000; ++k)
        bytes += static_cast<char>(k * 7 % 256);
    for (std::size_t bufferSize : {16, 100, 0}) {
        SCOPED_TRACE(bufferSize);
        TStreamBuffers::SetBufferSizeForTests(bufferSize);
        WriteBytes(dir.File("out.bin"), "old");
        TTextFile output(dir.File("out.bin"));
        output.Rewrite();
        output.WriteBytes(std::string_view(bytes).substr(0, 5));
        output.WriteBytes(std::string_view(bytes).substr(5));
        EXPECT_EQ(ReadBytes(dir.File("out.bin")), "old");
        output.Close();
        TTextFile input(dir.File("out.bin"));
        input.Reset();
        std::string read(bytes.size() + 10, '\0');
        const std::size_t first = input.ReadBytes(read.data(), 3);
        const std::size_t rest = input.ReadBytes(read.data() + 3, read.size() - 3);
        TStreamBuffers::SetBufferSizeForTests(0);
        EXPECT_EQ(first, 3u);
        EXPECT_EQ(read.substr(0, first + rest), bytes);
        EXPECT_EQ(input.ReadBytes(read.data(), 1), 0u);
    }
}

// Lines made in place give the bytes WriteLn gives, in the buffer and where the buffer has no
// room left for the largest line (then the line is staged and cut across buffers as WriteLn cuts
// it), with buffers of every size from tiny to the usual.
TEST(TextFileWriteTest, LinesMadeInPlaceAreWrittenAsWriteLnWritesThem)
{
    TTempDir dir;
    std::vector<std::string> lines;
    std::string expected;
    for (int k = 0; k < 3000; ++k) {
        lines.push_back(
            std::string(static_cast<std::size_t>(k % 97), static_cast<char>('a' + k % 26)));
        expected += lines.back() + "\r\n";
    }
    for (std::size_t bufferSize : {16, 100, 4096, 0}) {
        SCOPED_TRACE(bufferSize);
        TStreamBuffers::SetBufferSizeForTests(bufferSize);
        TTextFile file(dir.File("out.txt"));
        file.Rewrite();
        for (const std::string& line : lines) {
            char* room = file.LineSpace(200);
            file.EndLn(std::copy(line.begin(), line.end(), room));
        }
        file.Close();
        TStreamBuffers::SetBufferSizeForTests(0);
        EXPECT_EQ(ReadBytes(dir.File("out.txt")), expected);
    }
}

TEST(TextFileErrorTest, MessagesNameTheOperationThePathAndTheReason)
{
    TTempDir dir;
    const std::string missing = dir.File("missing.hex");
    EXPECT_EQ(MessageOf([&] { TTextFile(missing).Reset(); }),
              "Cannot open file \"" + missing + "\": " + Reason.NoSuchFile);
    EXPECT_EQ(MessageOf([&] { TTextFile("").Rewrite(); }),
              "Cannot create file \"\": " + Reason.EmptyName);
    const std::string folder = Utf8Of(dir.Path());
    EXPECT_EQ(MessageOf([&] { TTextFile(folder).Rewrite(); }),
              "Cannot create file \"" + folder + "\": " + Reason.IsAFolder);
    EXPECT_EQ(MessageOf([&] { TTextFile(folder).Reset(); }),
              "Cannot open file \"" + folder + "\": " + Reason.IsAFolder);
    const std::string inMissingFolder = dir.File("no/such/out.s19");
    EXPECT_EQ(MessageOf([&] { TTextFile(inMissingFolder).Rewrite(); }),
              "Cannot create file \"" + inMissingFolder + "\": " + Reason.NoSuchFolder);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

TEST(TextFileSharingTest, AFileOpenForReadingCannotBeWrittenUnderAnyOfItsNames)
{
    TTempDir dir;
    fs::create_directory(dir.Path() / "sub");
    const std::string path = dir.File("data.hex");
    WriteBytes(path, "keep\r\n");
    fs::create_hard_link(PathFromUtf8(path), dir.Path() / "hard.hex");
    std::vector<std::string> aliases{path, dir.File("sub/../data.hex"), dir.File("hard.hex")};
#ifdef _WIN32
    aliases.push_back(dir.File("DATA.HEX")); // names are not case-sensitive
#else
    // Only here: creating a symbolic link on Windows needs a privilege that users rarely have.
    fs::create_symlink(path, dir.Path() / "link.hex");
    aliases.push_back(dir.File("link.hex"));
#endif

    TTextFile reader(path);
    reader.Reset();
    TTextFile secondReader(dir.File("hard.hex"));
    secondReader.Reset();
    for (const std::string& alias : aliases) {
        SCOPED_TRACE(alias);
        TTextFile writer(alias);
        EXPECT_EQ(MessageOf([&] { writer.Rewrite(); }),
                  "Cannot create file \"" + alias + "\": " + Reason.OpenForReading);
    }
    EXPECT_EQ(ReadBytes(path), "keep\r\n");

    reader.Close();
    secondReader.Close();
    fs::remove(dir.Path() / "hard.hex"); // a file with two names is not replaced at all
    TTextFile writer(path);
    writer.Rewrite();
    writer.WriteLn("new");
    writer.Close();
    EXPECT_EQ(ReadBytes(path), "new\r\n");
}

// The buffer is the one allocation of a text file: when it cannot be had, the file holds nothing.
// An input that failed can be written afterwards (it is neither open nor registered as being
// read), and an output leaves its target as it was and no temporary file.
TEST(TextFileSharingTest, ABufferThatCannotBeAllocatedLeavesNothingHeld)
{
    TTempDir dir;
    const std::string input = dir.File("in.hex");
    const std::string output = dir.File("out.s19");
    WriteBytes(input, "in\r\n");
    WriteBytes(output, "before\r\n");
    {
        TTextFile reader(input);
        FailNextArrayAllocationOf(TStreamBuffers::BufferSize);
        EXPECT_THROW(reader.Reset(), std::bad_alloc);
        TTextFile writer(output);
        FailNextArrayAllocationOf(TStreamBuffers::BufferSize);
        EXPECT_THROW(writer.Rewrite(), std::bad_alloc);
    }
    FailNextArrayAllocationOf(0);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in.hex", "out.s19"}));
    EXPECT_EQ(ReadBytes(output), "before\r\n");

    TTextFile writer(input);
    writer.Rewrite();
    writer.WriteLn("rewritten");
    writer.Close();
    EXPECT_EQ(ReadBytes(input), "rewritten\r\n");
}

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(PathFromUtf8(folder)))
        names.push_back(Utf8Of(entry.path().filename()));
    return names;
}

// Paths are UTF-8 strings; the file on disk carries the very characters given, blanks included.
TEST(TextFileNameTest, NonAsciiNamesAndBlanksWork)
{
    TTempDir dir;
    const std::string folder = dir.File("mes données");
    const std::string path = folder + "/fïrmwäre ü.hex";
    fs::create_directory(PathFromUtf8(folder));
    EXPECT_FALSE(FileExists(path));
    for (const char* content : {"first", "second"}) {
        TTextFile writer(path);
        writer.Rewrite();
        writer.WriteLn(content);
        writer.Close();
        EXPECT_EQ(ReadAllLines(path), std::vector<std::string>{content});
    }
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"fïrmwäre ü.hex"});

    TTextFile reader(path);
    reader.Reset();
    EXPECT_EQ(MessageOf([&] { TTextFile(path).Rewrite(); }),
              "Cannot create file \"" + path + "\": " + Reason.OpenForReading);
    reader.Close();
    EXPECT_EQ(ReadBytes(path), "second\r\n");
}

TEST(TextFileReplaceTest, TargetChangesOnlyAtASuccessfulClose)
{
    TTempDir dir;
    const std::string path = dir.File("out.s19");
    WriteBytes(path, "old\r\n");
    {
        TTextFile abandoned(path);
        abandoned.Rewrite();
        abandoned.WriteLn("partial");
        EXPECT_EQ(ReadBytes(path), "old\r\n");
        abandoned.Abandon();
    }
    {
        TTextFile dropped(path);
        dropped.Rewrite();
        dropped.WriteLn(std::string(TStreamBuffers::BufferSize * 2, 'z'));
    }
    EXPECT_EQ(ReadBytes(path), "old\r\n");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.s19"});
}

// Without leave to replace, an output refuses a target that is there when it starts, and one that
// another program makes while it is written, with an unnamed temporary file and with a named one
// (a file system without unnamed files): what the other program wrote stays, nothing else is
// left, and the failure is told apart from other write failures.
TEST(TextFileReplaceTest, ANameTakenBeforeTheCloseIsNotReplacedWithoutLeave)
{
    TTempDir dir;
    const std::string path = dir.File("out.s19");
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
        fs::remove(path);
        if (named)
            FaultInjection::FailAt(FaultInjection::TOsCall::Unnamed, 1);
        TTextFile file(path);
        file.ReplaceExisting = false;
        file.Rewrite();
        FaultInjection::Clear();
        file.WriteLn("new");
        WriteBytes(path, "other\r\n");
        EXPECT_THROW(file.Close(), EFileExists);
        EXPECT_EQ(ReadBytes(path), "other\r\n");
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.s19"});

        TTextFile late(path);
        late.ReplaceExisting = false;
        EXPECT_THROW(late.Rewrite(), EFileExists);
        EXPECT_EQ(ReadBytes(path), "other\r\n");
    }
}

TEST(TextFileErrorTest, AFileNameInAMessageHasItsControlCharactersEscaped)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names cannot hold control characters";
#endif
    TTempDir dir;
    const std::string path = dir.File("fw\nerr\t\x01.hex");
    EXPECT_EQ(MessageOf([&] { TTextFile(path).Reset(); }), "Cannot open file \"" +
                                                               dir.File("fw\\nerr\\t\\x01.hex") +
                                                               "\": " + Reason.NoSuchFile);
}

TEST(TextFileReplaceTest, KeepsPermissionsAndSymbolicLinks)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits and symbolic links; on Windows the replace keeps the "
                    "file's attributes instead (WindowsFileTest)";
#else
    TTempDir dir;
    const std::string real = dir.File("real.hex");
    WriteBytes(real, "old\r\n");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real.hex", dir.File("link.hex"));

    TTextFile file(dir.File("link.hex"));
    file.Rewrite();
    file.WriteLn("new");
    file.Close();

    EXPECT_TRUE(fs::is_symlink(dir.File("link.hex")));
    EXPECT_EQ(ReadBytes(real), "new\r\n");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link.hex", "real.hex"}));
#endif
}

// A new output gets the mode of any new file, the umask applied, as a plain create would give it.
TEST(TextFileReplaceTest, ANewFileGetsTheUsualModeOfANewFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits";
#else
    TTempDir dir;
    const mode_t saved = ::umask(027);
    TTextFile file(dir.File("new.s19"));
    file.Rewrite();
    file.WriteLn("new");
    file.Close();
    ::umask(saved);
    EXPECT_EQ(fs::status(dir.File("new.s19")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
}

#ifndef _WIN32

// Sets a file-size limit for the life of the object; SIGXFSZ is ignored so that an oversized
// write fails with EFBIG instead of ending the process.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &Saved);
        PreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = Saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, PreviousHandler);
    }

private:
    rlimit Saved{};
    void (*PreviousHandler)(int) = nullptr;
};

#endif

TEST(TextFileReplaceTest, AWriteThatFailsPartWayLeavesTheTargetAsItWas)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs a file-size limit (setrlimit), which Windows does not have; injected "
                    "write failures cover this path there";
#else
    TTempDir dir;
    const std::string path = dir.File("out.hex");
    const std::string original = "original content\r\n";
    WriteBytes(path, original);
    std::string message;
    {
        TFileSizeLimit limit(100 * 1024);
        TTextFile file(path);
        file.Rewrite();
        message = MessageOf([&] {
            for (int i = 0; i < 20000; ++i)
                file.WriteLn(std::string(60, 'A'));
            file.Close();
        });
    }
    EXPECT_EQ(message, "Cannot write file \"" + path + "\": File too large");
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.hex"});
#endif
}

#ifndef _WIN32

// Runs check as an ordinary user: root may write into any folder, so as root a child process
// becomes nobody, who must be able to enter folder. Answers what check answered, or nothing when
// the machine cannot give that user (the switch refused, folder inside a private one).
std::optional<bool> AsOrdinaryUser(const std::string& folder, const std::function<bool()>& check)
{
    if (geteuid() != 0)
        return check();
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0 ||
            access(folder.c_str(), X_OK) != 0)
            _exit(2);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 2)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

#endif

TEST(TextFileReplaceTest, AnUnwritableFolderFailsAtCreation)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs a folder this process may not write: POSIX permissions and a switch to "
                    "another user id (fork, setuid); Wine does not enforce Windows access rights";
#else
    TTempDir dir;
    fs::create_directory(dir.Path() / "locked");
    fs::permissions(dir.Path() / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
    const std::string path = dir.File("locked/out.hex");
    const std::optional<bool> refused = AsOrdinaryUser(dir.File("locked"), [&] {
        return MessageOf([&] { TTextFile(path).Rewrite(); }) ==
               "Cannot create file \"" + path + "\": Permission denied";
    });
    if (!refused)
        GTEST_SKIP() << "needs the ordinary user nobody (65534), able to enter "
                     << dir.File("locked");
    EXPECT_TRUE(*refused);
    EXPECT_TRUE(fs::is_empty(dir.Path() / "locked"));
#endif
}

struct TFaultCase {
    FaultInjection::TOsCall Call;
    const char* Name;
};

const TFaultCase FaultCases[] = {
    {FaultInjection::TOsCall::Open, "open"},   {FaultInjection::TOsCall::Write, "write"},
    {FaultInjection::TOsCall::Sync, "sync"},   {FaultInjection::TOsCall::Rename, "rename"},
    {FaultInjection::TOsCall::Close, "close"},
};

TEST(TextFileReplaceTest, EveryInjectedOutputFailureRaisesAndLeavesTheTargetAsItWas)
{
    TTempDir dir;
    const std::string path = dir.File("out.s19");
    for (const auto& row : FaultCases) {
        SCOPED_TRACE(row.Name);
        WriteBytes(path, "before\r\n");
        FaultInjection::FailAt(row.Call, 1);
        const std::string message = MessageOf([&] {
            TTextFile file(path);
            file.Rewrite();
            file.WriteLn("after");
            file.Close();
        });
        FaultInjection::Clear();
        EXPECT_NE(message.find("\"" + path + "\": " + Reason.IoError), std::string::npos)
            << message;
        EXPECT_EQ(ReadBytes(path), "before\r\n");
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.s19"});
    }
}

TEST(TextFileReadTest, AnInjectedReadFailureRaises)
{
    TTempDir dir;
    WriteBytes(dir.File("in.hex"), "line\r\n");
    TTextFile file(dir.File("in.hex"));
    file.Reset();
    FaultInjection::FailAt(FaultInjection::TOsCall::Read, 1);
    const std::string message = MessageOf([&] { file.Eof(); });
    FaultInjection::Clear();
    EXPECT_EQ(message, "Cannot read file \"" + dir.File("in.hex") + "\": " + Reason.IoError);
}

TEST(FileExistsTest, OnlyFilesThatAreNotFolders)
{
    TTempDir dir;
    WriteBytes(dir.File("a.hex"), "");
    EXPECT_TRUE(FileExists(dir.File("a.hex")));
    EXPECT_FALSE(FileExists(dir.File("b.hex")));
    EXPECT_FALSE(FileExists(Utf8Of(dir.Path())));
    EXPECT_FALSE(FileExists(""));
}

} // namespace
