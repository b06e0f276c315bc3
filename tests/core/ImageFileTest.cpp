// A file of either format is told apart by its first record and loaded by its own reader, with
// its records counted by type and its start addresses kept.
#include "core/ImageFile.h"
#include "runtime/Exception.h"

#include "PageHelpers.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageFileTest, TheFirstValidRecordTellsTheFormat)
{
    const struct {
        const char* Name;
        std::string Text;
        TFileFormat Format;
    } cases[] = {
        {"Intel HEX", ":00000001FF\r\n", TFileFormat::IntelHex},
        {"S-records after a header and a comment",
         "; made by hand\nS0030000FC\nS30800001000010203E1\n:00000001FF\n", TFileFormat::SRecord},
        {"Intel HEX after a broken S-record", "S30800001000010203E2\n:00000001FF\n",
         TFileFormat::IntelHex},
        {"an S-record line that cannot be converted", "S30400001000\n", TFileFormat::SRecord},
        {"an empty file", "", TFileFormat::None},
        {"text", "hello\n", TFileFormat::None},
    };
    TTempDir dir;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        WriteBytes(dir.File("in"), row.Text);
        TImageFile image;
        try {
            EXPECT_TRUE(LoadImageFile(dir.File("in"), image));
        } catch (const EConvertError&) {
            // the S-record reader's failure on the line: the format was told first
            EXPECT_EQ(row.Format, TFileFormat::SRecord);
        }
        EXPECT_EQ(image.Format, row.Format);
    }
}

TEST(ImageFileTest, LoadsRecordCountsAndStartAddresses)
{
    const struct {
        const char* Name;
        std::string Text;
        TFileFormat Format;
        std::vector<std::pair<int, std::uint64_t>> Counts;
        std::vector<TStartRecord> Starts;
        std::vector<TPageContent> Pages;
    } cases[] = {
        {"Intel HEX",
         ":020000040800F2\r\n:0400000501020304ED\r\n:03001000010203E7\r\n:0400000312345678E5\r\n"
         ":00000001FF\r\n:03001000010203E7\r\n",
         TFileFormat::IntelHex,
         {{0, 1}, {1, 1}, {3, 1}, {4, 1}, {5, 1}},
         {{5, 0x01020304, 0x01020304}, {3, 0x000179B8, 0x12345678}},
         {{0x08000010, Bytes({1, 2, 3})}}},
        {"S-records",
         "S00600004844521B\r\nS30800001000010203E1\r\nS5030001FB\r\nS70508000131C0\r\n",
         TFileFormat::SRecord,
         {{0, 1}, {3, 1}, {5, 1}, {7, 1}},
         {{7, 0x08000131, 0x08000131}},
         {{0x1000, Bytes({1, 2, 3})}}},
        {"neither", "\r\n  \r\n", TFileFormat::None, {}, {}, {}},
    };
    TTempDir dir;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        WriteBytes(dir.File("in"), row.Text);
        TImageFile image;
        ASSERT_TRUE(LoadImageFile(dir.File("in"), image));
        EXPECT_EQ(image.Format, row.Format);
        std::vector<std::pair<int, std::uint64_t>> counts;
        for (int type = 0; type < 256; ++type) {
            if (image.RecordCounts[static_cast<std::size_t>(type)] != 0)
                counts.emplace_back(type, image.RecordCounts[static_cast<std::size_t>(type)]);
        }
        EXPECT_EQ(counts, row.Counts);
        EXPECT_EQ(image.StartRecords, row.Starts);
        if (row.Starts.empty())
            EXPECT_FALSE(image.StartAddress);
        else
            EXPECT_EQ(image.StartAddress, row.Starts.back().Address);
        EXPECT_EQ(PagesOf(image.Pages), row.Pages);
        EXPECT_EQ(image.HasText, row.Format != TFileFormat::None);
    }
    TImageFile image;
    EXPECT_FALSE(LoadImageFile(dir.File("missing"), image));
}

} // namespace
