#include "runtime/Convert.h"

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

TEST(UpperCaseTest, ChangesOnlyAsciiLetters)
{
    EXPECT_EQ(UpperCase("az:AZ09\xE9\x80{"), "AZ:AZ09\xE9\x80{");
}

} // namespace
