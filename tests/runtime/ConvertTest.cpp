#include "runtime/Convert.h"
#include "runtime/Exception.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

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

// Every length up to a few blocks of eight bytes, so that whole blocks, the overlapping last block
// and the byte-by-byte path all meet every position.
TEST(HexPairsTest, EncodeAndDecodeAgreeWithTheDigitsOneByOne)
{
    for (std::size_t count = 0; count <= 40; ++count) {
        SCOPED_TRACE(count);
        std::vector<std::uint8_t> bytes(count);
        std::uint32_t sum = 0;
        std::string expected;
        for (std::size_t k = 0; k < count; ++k) {
            bytes[k] = static_cast<std::uint8_t>(k * 37 + count * 11 + 0x5A);
            sum += bytes[k];
            expected += IntToHex(bytes[k], 2);
        }
        std::string text = "@";
        AppendHexBytes(text, bytes.data(), count);
        ASSERT_EQ(text, "@" + expected);

        std::vector<std::uint8_t> decoded(count);
        EXPECT_EQ(DecodeHexPairs(expected.data(), count, decoded.data()),
                  static_cast<std::int32_t>(sum));
        EXPECT_EQ(decoded, bytes);
        const std::string lower = [&] {
            std::string l = expected;
            for (char& c : l)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return l;
        }();
        EXPECT_EQ(DecodeHexPairs(lower.data(), count, decoded.data()),
                  static_cast<std::int32_t>(sum));
        EXPECT_EQ(decoded, bytes);

        for (std::size_t at = 0; at < expected.size(); ++at) {
            for (char bad : {'G', 'g', '/', ':', '@', '`', ' ', '\0', '\xB0'}) {
                std::string broken = expected;
                broken[at] = bad;
                ASSERT_EQ(DecodeHexPairs(broken.data(), count, decoded.data()), -1)
                    << "position " << at << " char " << int(bad);
                ASSERT_FALSE(AllHexDigits(broken.data(), broken.size()));
            }
        }
        EXPECT_TRUE(AllHexDigits(lower.data(), lower.size()));
    }
}

// Runs long enough for whole blocks of sixteen bytes followed by every length of a last block;
// the digits written at a pointer are those appended to a string, and nothing past them changes.
TEST(HexPairsTest, LongRunsAgreeWithTheDigitsOneByOne)
{
    for (std::size_t count = 0; count <= 160; ++count) {
        SCOPED_TRACE(count);
        std::vector<std::uint8_t> bytes(count);
        std::uint32_t sum = 0;
        std::string expected;
        for (std::size_t k = 0; k < count; ++k) {
            bytes[k] = static_cast<std::uint8_t>(k * 73 + count * 5 + 0xC3);
            sum += bytes[k];
            expected += IntToHex(bytes[k], 2);
        }
        std::string text(2 * count + 1, '#');
        ASSERT_EQ(FormatHexBytes(text.data(), bytes.data(), count), text.data() + 2 * count);
        ASSERT_EQ(text, expected + "#");
        EXPECT_EQ(SumBytes(bytes.data(), count), sum);

        std::vector<std::uint8_t> decoded(count);
        EXPECT_EQ(DecodeHexPairs(expected.data(), count, decoded.data()),
                  static_cast<std::int32_t>(sum));
        EXPECT_EQ(decoded, bytes);
        for (std::size_t at = 0; at < expected.size(); ++at) {
            std::string broken = expected;
            broken[at] = 'g';
            ASSERT_EQ(DecodeHexPairs(broken.data(), count, decoded.data()), -1) << at;
        }
    }
}

TEST(FormatHexTest, WritesExactlyTheDigitsAskedFor)
{
    const struct {
        std::uint32_t Value;
        int Digits;
        const char* Text;
    } cases[] = {
        {0xAB, 4, "00AB"},
        {0x12345678, 8, "12345678"},
        {0xABC, 3, "ABC"},
        {0x1F, 1, "F"},
        {0x12345, 2, "45"},
        {0xFFFFFFFF, 10, "00FFFFFFFF"},
        {0xFFFFFFFF, 9, "0FFFFFFFF"},
        {0, 0, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Text);
        std::string text(12, '#');
        char* end = FormatHex(text.data(), row.Value, row.Digits);
        EXPECT_EQ(std::string(text.data(), end), row.Text);
        EXPECT_EQ(text.substr(static_cast<std::size_t>(end - text.data())),
                  std::string(12 - std::strlen(row.Text), '#'));
        std::string appended = "@";
        AppendHex(appended, row.Value, row.Digits);
        EXPECT_EQ(appended, std::string("@") + row.Text);
    }
}

TEST(UpperCaseTest, ChangesOnlyAsciiLetters)
{
    EXPECT_EQ(UpperCase("az:AZ09\xE9\x80{"), "AZ:AZ09\xE9\x80{");
    EXPECT_EQ(UpCase('q'), 'Q');
    EXPECT_EQ(UpCase('`'), '`');
}

} // namespace
