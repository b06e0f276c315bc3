#include "runtime/HexCodec.h"
#include "runtime/Strings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <vector>

namespace {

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
        std::string text(1 + 2 * count, '@');
        FormatHexBytes(text.data() + 1, bytes.data(), count);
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

} // namespace
