// Files written by srec_cat and objcopy load into the right bytes; files we write read back in
// those tools as the same binary.
#include "core/HexFile.h"
#include "core/S3File.h"

#include "PageHelpers.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace {

bool HaveTool(const std::string& tool)
{
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

void RunTool(const std::string& command)
{
    ASSERT_EQ(std::system((command + " 2>&1").c_str()), 0) << command;
}

std::vector<std::uint8_t> RandomBinary(std::size_t size)
{
    std::mt19937 generator(1234);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

std::string AsString(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

TAddressedBytes At(std::uint32_t address, const std::vector<std::uint8_t>& bytes)
{
    return Flatten({{address, bytes}});
}

class InteropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef _WIN32
        GTEST_SKIP() << "srec_cat and objcopy are the build host's Linux programs; a Windows "
                        "build has no copy of them to run";
#endif
        if (!HaveTool("srec_cat") || !HaveTool("objcopy"))
            GTEST_SKIP() << "srec_cat or objcopy is not installed";
        WriteBytes(Dir.File("image.bin"), AsString(Binary));
    }

    template <typename TWriter>
    void WriteImage(const std::string& path)
    {
        TWriter writer(path);
        writer.Rewrite();
        TMemPageList pages;
        TPageAssembler assembler(pages, PageCapacity);
        for (std::size_t at = 0; at < Binary.size(); at += 200) {
            const auto count = static_cast<std::int32_t>(std::min<std::size_t>(200, Binary.size() - at));
            assembler.Feed(Base + static_cast<std::uint32_t>(at), count, Binary.data() + at);
        }
        assembler.Finish();
        for (std::int32_t i = 0; i < pages.Count(); ++i)
            writer.WritePage(*pages.GetPage(i));
        writer.Close();
    }

    TTempDir Dir;
    const std::vector<std::uint8_t> Binary = RandomBinary(5000);
    const std::uint32_t Base = 0x0001FF00; // the image crosses a 64 KiB boundary
    const std::string Offset = " -offset 0x0001FF00";
    const std::string Back = " -offset -0x0001FF00";
};

TEST_F(InteropTest, IntelHexFromSrecCatLoadsAtTheRightAddresses)
{
    RunTool("srec_cat " + Dir.File("image.bin") + " -binary" + Offset + " -o " + Dir.File("in.hex") + " -intel");
    THexFile file(Dir.File("in.hex"));
    ASSERT_TRUE(file.Open());
    EXPECT_EQ(Flatten(PagesOf(file)), At(Base, Binary));
}

TEST_F(InteropTest, SRecordsFromSrecCatLoadAtTheRightAddresses)
{
    struct TVariant {
        const char* Options;
        std::uint32_t Base;
        const char* Offset;
    };
    const TVariant variants[] = {
        {"-address-length=4", Base, Offset.c_str()},
        {"-address-length=4 -obs=16", Base, Offset.c_str()},
        {"-address-length=4 -obs=250", Base, Offset.c_str()},
        {"-address-length=3", Base, Offset.c_str()},
        {"-address-length=2", 0x1000, " -offset 0x1000"},
    };
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.Options);
        RunTool("srec_cat " + Dir.File("image.bin") + " -binary" + variant.Offset + " -o " +
            Dir.File("in.s19") + " -motorola " + variant.Options);
        TS3File file(Dir.File("in.s19"));
        ASSERT_TRUE(file.Open());
        EXPECT_EQ(Flatten(PagesOf(file)), At(variant.Base, Binary));
    }
}

TEST_F(InteropTest, OurIntelHexReadsBackInSrecCat)
{
    WriteImage<THexFile>(Dir.File("out.hex"));
    RunTool("srec_cat " + Dir.File("out.hex") + " -intel" + Back + " -o " + Dir.File("back.bin") + " -binary");
    EXPECT_EQ(ReadBytes(Dir.File("back.bin")), AsString(Binary));
}

TEST_F(InteropTest, OurSRecordsReadBackInSrecCatAndObjcopy)
{
    WriteImage<TS3File>(Dir.File("out.s19"));
    RunTool("srec_cat " + Dir.File("out.s19") + " -motorola" + Back + " -o " + Dir.File("back.bin") + " -binary");
    EXPECT_EQ(ReadBytes(Dir.File("back.bin")), AsString(Binary));
    RunTool("objcopy -I srec -O binary " + Dir.File("out.s19") + " " + Dir.File("objcopy.bin"));
    EXPECT_EQ(ReadBytes(Dir.File("objcopy.bin")), AsString(Binary));
}

} // namespace
