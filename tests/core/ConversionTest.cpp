#include "core/Conversion.h"
#include "runtime/Exception.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

struct TFixtureCase {
    TDirection Direction;
    const char* Input;
    const char* Expected;
};

const TFixtureCase FixtureCases[] = {
    {TDirection::HexToSRec, "sample.hex", "sample.hex.s19"},
    {TDirection::SRecToHex, "sample.srec", "sample.srec.hex"},
};

TEST(ConversionTest, ConvertsFixturesToTheirExactOutput)
{
    for (const auto& row : FixtureCases) {
        SCOPED_TRACE(row.Input);
        TTempDir dir;
        ASSERT_TRUE(ConvertFile(row.Direction, FixturePath(row.Input), dir.File("out")));
        EXPECT_EQ(ReadBytes(dir.File("out")), ReadFixture(row.Expected));
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out"});
    }
}

TEST(ConversionTest, AMissingInputWritesNothing)
{
    TTempDir dir;
    EXPECT_FALSE(ConvertFile(TDirection::HexToSRec, dir.File("none.hex"), dir.File("out.s19")));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

TEST(ConversionTest, AConversionErrorLeavesAnExistingOutputAsItWas)
{
    TTempDir dir;
    WriteBytes(dir.File("fw.s19"), "S30800001000010203E1\r\nS2030000FC\r\n");
    WriteBytes(dir.File("fw.hex"), "keep me\r\n");
    EXPECT_THROW(ConvertFile(TDirection::SRecToHex, dir.File("fw.s19"), dir.File("fw.hex")),
                 EConvertError);
    EXPECT_EQ(ReadBytes(dir.File("fw.hex")), "keep me\r\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"fw.hex", "fw.s19"}));
}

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
