// Inputs that try hard to break a load or a conversion: huge lines, stray bytes, masses of blank
// lines, the very top of the address space, awkward paths, and an output that is the input itself.
#include "core/Conversion.h"
#include "core/HexFile.h"
#include "core/S3File.h"
#include "runtime/Exception.h"

#include "PageHelpers.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#ifdef _WIN32
#include "runtime/WindowsText.h"

#include <windows.h>
#endif

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// What the system says of a path whose folder does not exist.
std::string NoSuchFolderReason()
{
#ifdef _WIN32
    return SystemErrorText(ERROR_PATH_NOT_FOUND);
#else
    return "No such file or directory";
#endif
}

template <typename TFileObject> std::vector<TPageContent> LoadFile(const std::string& path)
{
    TFileObject file(path);
    EXPECT_TRUE(file.Open());
    return PagesOf(file);
}

TEST(HostileInputTest, ALineOf100MiBIsReadPastAsTooLongAndReadingGoesOn)
{
    // A valid Intel HEX record followed by 100 MiB of hexadecimal digits: the Intel HEX reader
    // would take the digits after the checksum, but no record is that long. Both readers read the
    // line past, keeping no more of it than the text file's bound, and load what follows.
    TTempDir dir;
    const std::string path = dir.File("huge.txt");
    WriteBytes(path, ":0400000001020304F2" + std::string(100u << 20, '0') +
                         "\n:0400100001020304E2\nS3090000002001020304CC\n");
    const std::vector<TSkippedLine> tooLong = {{1, "too long to be a record"}};
    THexFile hex(path);
    ASSERT_TRUE(hex.Open());
    EXPECT_EQ(PagesOf(hex), (std::vector<TPageContent>{{0x10, Bytes({1, 2, 3, 4})}}));
    EXPECT_EQ(hex.Report().SkippedLines.KeptLines().front(), tooLong.front());
    TS3File srec(path);
    ASSERT_TRUE(srec.Open());
    EXPECT_EQ(PagesOf(srec), (std::vector<TPageContent>{{0x20, Bytes({1, 2, 3, 4})}}));
    EXPECT_EQ(srec.Report().SkippedLines.KeptLines(),
              (std::vector<TSkippedLine>{{1, "too long to be a record"}, {2, "not a record"}}));
}

TEST(HostileInputTest, LinesWithNulAndEightBitCharactersAreSkippedAndReadingGoesOn)
{
    // Each stray byte spoils only its own line; there is no code-page conversion, so an 8-bit
    // letter never upper-cases into a digit.
    const std::string hex = ":0400000001020304F2\r\n"
                            ":04001000\0"
                            "1020304E2\r\n"
                            "\xEF\xBB\xBF:0400100001020304E2\r\n"
                            ":04001000010203\xE1"
                            "4E2\r\n"
                            ":0400100001020304E2\xA0\r\n"
                            ":0400200001020304D2\r\n"s;
    const std::string srec = "S3090000000001020304EC\r\n"
                             "S30900000010\0"
                             "1020304DC\r\n"
                             "\xEF\xBB\xBFS3090000001001020304DC\r\n"
                             "S309000000100102030\xE1"
                             "DC\r\n"
                             "S3090000001001020304DC\xA0\r\n"
                             "S3090000002001020304CC\r\n"s;
    const std::vector<TPageContent> expected = {{0x00, Bytes({1, 2, 3, 4})},
                                                {0x20, Bytes({1, 2, 3, 4})}};
    TTempDir dir;
    WriteBytes(dir.File("stray.hex"), hex);
    WriteBytes(dir.File("stray.s19"), srec);
    EXPECT_EQ(LoadFile<THexFile>(dir.File("stray.hex")), expected);
    EXPECT_EQ(LoadFile<TS3File>(dir.File("stray.s19")), expected);
}

TEST(HostileInputTest, AMillionBlankLinesReadAsNothing)
{
    TTempDir dir;
    std::string blanks;
    for (int i = 0; i < 1'000'000; ++i)
        blanks += (i % 2) ? "\r\n" : "\n";
    WriteBytes(dir.File("blank.hex"), blanks + ":0400000001020304F2\r\n" + blanks);
    WriteBytes(dir.File("blank.s19"), blanks);
    EXPECT_EQ(LoadFile<THexFile>(dir.File("blank.hex")),
              (std::vector<TPageContent>{{0, Bytes({1, 2, 3, 4})}}));

    ASSERT_TRUE(ConvertFile(TDirection::SRecToHex, dir.File("blank.s19"), dir.File("out.hex")));
    EXPECT_EQ(ReadBytes(dir.File("out.hex")), ":00000001FF\r\n");
    ASSERT_TRUE(ConvertFile(TDirection::HexToSRec, dir.File("out.hex"), dir.File("out.s19")));
    EXPECT_EQ(ReadBytes(dir.File("out.s19")), "S70500000000FA\r\n");
}

TEST(HostileInputTest, RecordsRunningPastTheTopOfTheAddressSpaceConvertBothWays)
{
    // 16 bytes from FFFFFFF8: the last eight bytes of the address space and the first eight.
    const std::string hex = ":02000004FFFFFC\r\n"
                            ":10FFF800000102030405060708090A0B0C0D0E0F81\r\n"
                            ":00000001FF\r\n";
    const std::string srec = "S315FFFFFFF8000102030405060708090A0B0C0D0E0F7D\r\n"
                             "S70500000000FA\r\n";
    TTempDir dir;
    WriteBytes(dir.File("top.hex"), hex);
    WriteBytes(dir.File("top.s19"), srec);

    ASSERT_TRUE(ConvertFile(TDirection::HexToSRec, dir.File("top.hex"), dir.File("out.s19")));
    EXPECT_EQ(ReadBytes(dir.File("out.s19")), srec);
    ASSERT_TRUE(ConvertFile(TDirection::SRecToHex, dir.File("top.s19"), dir.File("out.hex")));
    EXPECT_EQ(ReadBytes(dir.File("out.hex")), hex);

    const TAddressedBytes image = Flatten({{0xFFFFFFF8, Counting(16)}});
    EXPECT_EQ(image.back().first, 0x00000007u);
    EXPECT_EQ(Flatten(LoadFile<TS3File>(dir.File("out.s19"))), image);
    EXPECT_EQ(Flatten(LoadFile<THexFile>(dir.File("out.hex"))), image);
}

TEST(HostileInputTest, PathsWithBlanksAndNonAsciiCharactersWork)
{
    TTempDir dir;
    const std::string folder = dir.File("fw images \xC3\xA9t\xC3\xA9 \xE2\x80\x93 \xD1\x84");
    fs::create_directory(PathFromUtf8(folder));
    const std::string input = folder + "/my board \xC3\xBC.hex";
    const std::string output = folder + "/r\xC3\xA9sultat 1.s19";
    WriteBytes(input, ReadFixture("sample.hex"));

    ASSERT_TRUE(ConvertFile(TDirection::HexToSRec, input, output));
    EXPECT_EQ(ReadBytes(output), ReadFixture("sample.hex.s19"));

    const std::string missing = folder + "/no such folder \xC3\xB1/out.s19";
    try {
        ConvertFile(TDirection::HexToSRec, input, missing);
        ADD_FAILURE() << "no EInOutError";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Message, "Cannot create file \"" + missing + "\": " + NoSuchFolderReason());
    }
}

TEST(HostileInputTest, AnOutputThatIsTheInputUnderAnyNameFailsAndKeepsTheInput)
{
    const std::string original = ReadFixture("sample.hex");
    const std::vector<std::function<std::string(TTempDir&)>> spellings = {
        [](TTempDir& dir) { return dir.File("fw.hex"); },
        [](TTempDir& dir) { return dir.File("./fw.hex"); },
        [](TTempDir& dir) {
            return (dir.Path() / ".." / dir.Path().filename() / "fw.hex").string();
        },
#ifndef _WIN32
        // Only here: creating a symbolic link on Windows needs a privilege that users rarely have.
        [](TTempDir& dir) {
            fs::create_symlink("fw.hex", dir.Path() / "link.hex");
            return dir.File("link.hex");
        },
#endif
        [](TTempDir& dir) {
            fs::create_hard_link(dir.Path() / "fw.hex", dir.Path() / "hard.hex");
            return dir.File("hard.hex");
        },
    };
    for (const auto& spell : spellings) {
        TTempDir dir;
        WriteBytes(dir.File("fw.hex"), original);
        const std::string output = spell(dir);
        SCOPED_TRACE(output);
        const auto before = dir.Entries();
        EXPECT_THROW(ConvertFile(TDirection::HexToSRec, dir.File("fw.hex"), output), EInOutError);
        EXPECT_EQ(ReadBytes(dir.File("fw.hex")), original);
        EXPECT_EQ(dir.Entries(), before);
    }
}

} // namespace
