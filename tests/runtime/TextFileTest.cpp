#include "runtime/Exception.h"
#include "runtime/FaultInjection.h"
#include "runtime/FileSystem.h"
#include "runtime/TextFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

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

const std::string Long(TTextFile::BufferSize * 3 + 7, 'x');

const TLineCase LineCases[] = {
    {"empty file", "", {}},
    {"LF ends lines", "a\nb\n", {"a", "b"}},
    {"CR LF ends lines", "a\r\nb\r\n", {"a", "b"}},
    {"last line without a line end", "a\nbc", {"a", "bc"}},
    {"lone CR is dropped and does not end the line", "a\rb\nc\r", {"ab", "c"}},
    {"CR CR LF", "a\r\r\n", {"a"}},
    {"blank lines", "\n\r\n\n", {"", "", ""}},
    {"Ctrl-Z starting a line ends the input", "a\n\x1A" "b\nc\n", {"a"}},
    {"Ctrl-Z as the first byte", "\x1A" "a\n", {}},
    {"Ctrl-Z inside a line is a character", "a\x1A" "b\n", {"a\x1A" "b"}},
    {"8-bit and NUL bytes", std::string("\x80\xFF\0z\n", 5), {std::string("\x80\xFF\0z", 4)}},
    {"line longer than the buffer", Long + "\r\nend", {Long, "end"}},
    {"CR LF across the buffer end",
     std::string(TTextFile::BufferSize - 1, 'y') + "\r\nz",
     {std::string(TTextFile::BufferSize - 1, 'y'), "z"}},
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

TEST(TextFileWriteTest, EndsEveryLineWithCrLf)
{
    TTempDir dir;
    const std::string big(TTextFile::BufferSize + 10, 'q');
    TTextFile file(dir.File("out.txt"));
    file.Rewrite();
    file.WriteLn("first");
    file.WriteLn("");
    file.WriteLn(big);
    file.Close();
    EXPECT_EQ(ReadBytes(dir.File("out.txt")), "first\r\n\r\n" + big + "\r\n");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.txt"});
}

std::string MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EInOutError& error) {
        return error.Message;
    }
    return "no EInOutError";
}

TEST(TextFileErrorTest, MessagesNameTheOperationThePathAndTheReason)
{
    TTempDir dir;
    const std::string missing = dir.File("missing.hex");
    EXPECT_EQ(MessageOf([&] { TTextFile(missing).Reset(); }),
              "Cannot open file \"" + missing + "\": No such file or directory");
    EXPECT_EQ(MessageOf([&] { TTextFile("").Rewrite(); }),
              "Cannot create file \"\": No such file or directory");
    EXPECT_EQ(MessageOf([&] { TTextFile(dir.Path().string()).Rewrite(); }),
              "Cannot create file \"" + dir.Path().string() + "\": Is a directory");
    const std::string inMissingFolder = dir.File("no/such/out.s19");
    EXPECT_EQ(MessageOf([&] { TTextFile(inMissingFolder).Rewrite(); }),
              "Cannot create file \"" + inMissingFolder + "\": No such file or directory");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

TEST(TextFileSharingTest, AFileOpenForReadingCannotBeWrittenUnderAnyOfItsNames)
{
    TTempDir dir;
    fs::create_directory(dir.Path() / "sub");
    const std::string path = dir.File("data.hex");
    WriteBytes(path, "keep\r\n");
    fs::create_symlink(path, dir.File("link.hex"));
    fs::create_hard_link(path, dir.File("hard.hex"));

    TTextFile reader(path);
    reader.Reset();
    for (const std::string& alias : {path, dir.File("sub/../data.hex"), dir.File("link.hex"),
                                     dir.File("hard.hex")}) {
        SCOPED_TRACE(alias);
        TTextFile writer(alias);
        EXPECT_EQ(MessageOf([&] { writer.Rewrite(); }),
                  "Cannot create file \"" + alias + "\": The file is open for reading");
    }
    EXPECT_EQ(ReadBytes(path), "keep\r\n");

    reader.Close();
    TTextFile writer(path);
    writer.Rewrite();
    writer.WriteLn("new");
    writer.Close();
    EXPECT_EQ(ReadBytes(path), "new\r\n");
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
        dropped.WriteLn(std::string(TTextFile::BufferSize * 2, 'z'));
    }
    EXPECT_EQ(ReadBytes(path), "old\r\n");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.s19"});
}

TEST(TextFileReplaceTest, KeepsPermissionsAndSymbolicLinks)
{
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
}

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

TEST(TextFileReplaceTest, AWriteThatFailsPartWayLeavesTheTargetAsItWas)
{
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
}

// Runs check as an ordinary user: root may write into any folder. Answers what check answered.
bool AsOrdinaryUser(const std::function<bool()>& check)
{
    if (geteuid() != 0)
        return check();
    const pid_t child = fork();
    if (child == 0) {
        const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
        _exit(dropped && check() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(TextFileReplaceTest, AnUnwritableFolderFailsAtCreation)
{
    TTempDir dir;
    fs::create_directory(dir.Path() / "locked");
    fs::permissions(dir.Path() / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
    const std::string path = dir.File("locked/out.hex");
    EXPECT_TRUE(AsOrdinaryUser([&] {
        return MessageOf([&] { TTextFile(path).Rewrite(); }) ==
               "Cannot create file \"" + path + "\": Permission denied";
    }));
    EXPECT_TRUE(fs::is_empty(dir.Path() / "locked"));
}

struct TFaultCase {
    FaultInjection::TOsCall Call;
    const char* Name;
};

const TFaultCase FaultCases[] = {
    {FaultInjection::TOsCall::Open, "open"},     {FaultInjection::TOsCall::Write, "write"},
    {FaultInjection::TOsCall::Sync, "sync"},     {FaultInjection::TOsCall::Rename, "rename"},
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
        EXPECT_NE(message.find("\"" + path + "\": Input/output error"), std::string::npos) << message;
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
    EXPECT_EQ(message, "Cannot read file \"" + dir.File("in.hex") + "\": Input/output error");
}

TEST(FileExistsTest, OnlyFilesThatAreNotFolders)
{
    TTempDir dir;
    WriteBytes(dir.File("a.hex"), "");
    EXPECT_TRUE(FileExists(dir.File("a.hex")));
    EXPECT_FALSE(FileExists(dir.File("b.hex")));
    EXPECT_FALSE(FileExists(dir.Path().string()));
    EXPECT_FALSE(FileExists(""));
}

} // namespace
