#include "runtime/Strings.h"

#include <gtest/gtest.h>

namespace {

TEST(IntToHexTest, PadsToTheMinimumAndNeverCutsShort)
{
    EXPECT_EQ(IntToHex(0xAB, 4), "00AB");
    EXPECT_EQ(IntToHex(0, 2), "00");
    EXPECT_EQ(IntToHex(0x12345, 2), "12345");
    EXPECT_EQ(IntToHex(0xFFFFFFFFu, 8), "FFFFFFFF");
    EXPECT_EQ(IntToHex(0xabcdef, 1), "ABCDEF");
}

TEST(ParseUnsignedTest, TakesDecimalAndHexadecimalAndNothingElse)
{
    const struct {
        const char* Text;
        std::optional<std::uint64_t> Expected;
    } rows[] = {
        {"0", 0},
        {"4096", 4096},
        {"0x08000000", 0x08000000},
        {"0XfF", 0xFF},
        {"0xFFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFu},
        {"0x10000000000000000", std::nullopt}, // past 64 bits
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"12ab", std::nullopt},
        {"$FF", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ParseUnsigned(row.Text), row.Expected) << '"' << row.Text << '"';
}

TEST(UpperCaseTest, ChangesOnlyAsciiLetters)
{
    EXPECT_EQ(UpperCase("az:AZ09\xE9\x80{"), "AZ:AZ09\xE9\x80{");
}

} // namespace
