// What the text file does on Windows alone: the system's own sharing, attributes and read-only
// files, and names that cannot be handed to the wide-character calls.
#include "runtime/FileSystem.h"
#include "runtime/OsFile.h"
#include "runtime/TextFile.h"
#include "runtime/WindowsText.h"

#include "MessageOf.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <thread>

namespace {

std::wstring WidePath(const std::string& path)
{
    return PathFromUtf8(path).wstring();
}

void Write(const std::string& path, const std::string& line)
{
    TTextFile file(path);
    file.Rewrite();
    file.WriteLn(line);
    file.Close();
}

TEST(WindowsFileTest, AFileOpenForReadingIsRefusedToEveryWriter)
{
    TTempDir dir;
    const std::string path = dir.File("data.hex");
    WriteBytes(path, "keep\r\n");
    TTextFile reader(path);
    reader.Reset();

    const HANDLE writer = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);

    const HANDLE otherReader = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(otherReader, INVALID_HANDLE_VALUE) << "reading stays shared";
    CloseHandle(otherReader);
    reader.Close();
    EXPECT_EQ(ReadBytes(path), "keep\r\n");
}

bool IsHidden(const std::string& path)
{
    return (GetFileAttributesW(WidePath(path).c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0;
}

TEST(WindowsFileTest, ReplacingKeepsTheAttributesOfTheReplacedFile)
{
    TTempDir dir;
    const std::string path = dir.File("out.s19");
    Write(path, "old");
    EXPECT_FALSE(IsHidden(path)) << "a new file takes nothing from its temporary file";
    ASSERT_TRUE(SetFileAttributesW(WidePath(path).c_str(), FILE_ATTRIBUTE_HIDDEN));

    Write(path, "new");

    EXPECT_EQ(ReadBytes(path), "new\r\n");
    EXPECT_TRUE(IsHidden(path));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.s19"});
}

// Ctrl+C, Ctrl+Break or a closed console end the command line through its console's control
// handler, which removes the temporary output first: the process then ends with the file still
// open, and the system removes it with its last handle.
TEST(WindowsFileTest, TheConsoleHandlerRemovesTheTemporaryOutput)
{
    TTempDir dir;
    const std::string path = dir.File("out.s19");
    WriteBytes(path, "old\r\n");
    OsFile::TReplacement output;
    std::string reason;
    ASSERT_TRUE(OsFile::BeginReplace(path, true, output, reason)) << reason;
    ASSERT_TRUE(OsFile::Write(output.Handle, "new\r\n", 5, reason)) << reason;
    EXPECT_EQ(dir.Entries().size(), 2u) << "the temporary file beside the target";

    OsFile::RemoveTemporaryFiles();
    CloseHandle(reinterpret_cast<HANDLE>(output.Handle));

    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.s19"});
    EXPECT_EQ(ReadBytes(path), "old\r\n");
}

// The replace call keeps what the replaced file carried besides its content: its alternate data
// streams among them (where the file system has them).
TEST(WindowsFileTest, ReplacingKeepsAlternateDataStreams)
{
    TTempDir dir;
    const std::string path = dir.File("out.s19");
    Write(path, "old");
    const HANDLE stream = CreateFileW(WidePath(path + ":origin").c_str(), GENERIC_WRITE, 0,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (stream == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "the file system has no alternate data streams";
    DWORD written = 0;
    WriteFile(stream, "build 7", 7, &written, nullptr);
    CloseHandle(stream);

    Write(path, "new");

    EXPECT_EQ(ReadBytes(path), "new\r\n");
    EXPECT_EQ(ReadBytes(path + ":origin"), "build 7");
}

TEST(WindowsFileTest, AReadOnlyFileFailsAtCreationAndStaysAsItWas)
{
    TTempDir dir;
    const std::string path = dir.File("out.hex");
    WriteBytes(path, "old\r\n");
    ASSERT_TRUE(SetFileAttributesW(WidePath(path).c_str(), FILE_ATTRIBUTE_READONLY));

    EXPECT_EQ(MessageOf([&] { TTextFile(path).Rewrite(); }),
              "Cannot create file \"" + path + "\": " + SystemErrorText(ERROR_ACCESS_DENIED));

    EXPECT_EQ(ReadBytes(path), "old\r\n");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.hex"});
    SetFileAttributesW(WidePath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFileTest, ANameThatIsNotUtf8IsRefused)
{
    TTempDir dir;
    const std::string path = dir.File("bad") + "\xFF.hex";
    const std::string reason = SystemErrorText(ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(MessageOf([&] { TTextFile(path).Rewrite(); }),
              "Cannot create file \"" + path + "\": " + reason);
    EXPECT_EQ(MessageOf([&] { TTextFile(path).Reset(); }),
              "Cannot open file \"" + path + "\": " + reason);
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

// The null device, the console and named pipes hold no file to replace, by any spelling of their
// names; a name that only looks like one is a file.
TEST(WindowsFileTest, DevicesAndPipesReplaceNothing)
{
    const struct {
        const char* Path;
        bool ReplacesNothing;
    } cases[] = {
        {"NUL", true},           {"nul", true},          {"\\\\.\\NUL", true},
        {"CON", true},           {"CONOUT$", true},      {"\\\\.\\pipe\\out", true},
        {"//./PIPE/out", true},  {"\\\\.\\pipe\\", false}, {"NUL.hex", false},
        {"null", false},         {"pipe\\out", false},  {"CON2", false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(IsStreamOrNullDevice(row.Path), row.ReplacesNothing) << row.Path;
}

// An output to the null device is written in place: no temporary file beside it, no rename.
TEST(WindowsFileTest, TheNullDeviceIsWrittenInPlace)
{
    TTempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    for (const char* path : {"NUL", "nul", "\\\\.\\NUL"}) {
        OsFile::TReplacement output;
        std::string reason;
        ASSERT_TRUE(OsFile::BeginReplace(path, true, output, reason)) << path << ": " << reason;
        EXPECT_EQ(output.Kind, OsFile::TOutputKind::InPlace) << path;
        EXPECT_TRUE(output.TempPath.empty()) << path;
        EXPECT_TRUE(OsFile::Write(output.Handle, "S9030000FC\r\n", 12, reason)) << reason;
        EXPECT_TRUE(OsFile::CommitReplace(output, reason)) << reason;
    }
    std::filesystem::current_path(before);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

// A named pipe is opened once, as one client of its server, which reads every byte; a pipe that
// nobody serves fails with the system's reason.
TEST(WindowsFileTest, ANamedPipeIsWrittenInPlace)
{
    const std::string path = "\\\\.\\pipe\\ombrelune-test-" + std::to_string(GetCurrentProcessId());
    const HANDLE server =
        CreateNamedPipeW(WidePath(path).c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                         1, 0, 65536, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    std::string received;
    std::thread reader([&] {
        ConnectNamedPipe(server, nullptr);
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(server, buffer, sizeof buffer, &got, nullptr) && got > 0)
            received.append(buffer, got);
    });

    Write(path, "S00600004844521B");
    reader.join();
    CloseHandle(server);
    EXPECT_EQ(received, "S00600004844521B\r\n");

    EXPECT_EQ(MessageOf([&] { Write(path, "S9030000FC"); }),
              "Cannot create file \"" + path + "\": " + SystemErrorText(ERROR_FILE_NOT_FOUND));
}

TEST(WindowsFileTest, SystemErrorTextIsOneCleanLine)
{
    const std::string text = SystemErrorText(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("System error"), std::string::npos) << text;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '.');
    EXPECT_EQ(SystemErrorText(0x2FFFFFFF), "System error 805306367");
}

} // namespace
