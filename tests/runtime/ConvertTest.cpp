#include "runtime/Convert.h"
#include "runtime/Exception.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct TConversionCase {
    const char* Text;
    std::optional<std::int32_t> Expected; // nullopt: not a number
};

const TConversionCase ConversionCases[] = {
    {"0", 0},
    {"7", 7},
    {"99999999", 99999999},
    {"$FF", 255},
    {"$ff", 255},
    {"$aBcD", 0xABCD},
    {"$FFFFFFFF", -1},
    {"$80000000", INT32_MIN},
    {"$000000001", 1}, // leading zeros are not significant digits
    {"$123456789", std::nullopt},
    {"", std::nullopt},
    {"$", std::nullopt},
    {" 1", std::nullopt},
    {"1 ", std::nullopt},
    {"-1", std::nullopt},
    {"+1", std::nullopt},
    {"$-1", std::nullopt},
    {"A", std::nullopt},
    {"$G0", std::nullopt},
};

TEST(StrToIntTest, ConvertsOrRaisesWithTheWholeText)
{
    for (const auto& row : ConversionCases) {
        SCOPED_TRACE(row.Text);
        if (row.Expected) {
            EXPECT_EQ(StrToInt(row.Text), *row.Expected);
            EXPECT_EQ(StrToIntDef(row.Text, 42), *row.Expected);
        } else {
            try {
                StrToInt(row.Text);
                ADD_FAILURE() << "no EConvertError";
            } catch (const EConvertError& error) {
                EXPECT_EQ(error.Message,
                          std::string("'") + row.Text + "' is not a valid integer value");
            }
            EXPECT_EQ(StrToIntDef(row.Text, -1), -1);
        }
    }
}

TEST(IntToHexTest, PadsToTheMinimumAndNeverCutsShort)
{
    EXPECT_EQ(IntToHex(0xAB, 4), "00AB");
    EXPECT_EQ(IntToHex(0, 2), "00");
    EXPECT_EQ(IntToHex(0x12345, 2), "12345");
    EXPECT_EQ(IntToHex(0xFFFFFFFFu, 8), "FFFFFFFF");
    EXPECT_EQ(IntToHex(0xabcdef, 1), "ABCDEF");
}

TEST(UpperCaseTest, ChangesOnlyAsciiLetters)
{
    EXPECT_EQ(UpperCase("az:AZ09\xE9\x80{"), "AZ:AZ09\xE9\x80{");
    EXPECT_EQ(UpCase('q'), 'Q');
    EXPECT_EQ(UpCase('`'), '`');
}

} // namespace
