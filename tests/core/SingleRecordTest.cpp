#include "core/SingleRecord.h"

#include <gtest/gtest.h>

namespace {

// A record type with no format of its own, to reach the scanner.
class TScanner : public TSingleRecord {
public:
    explicit TScanner(std::string text)
    {
        Text = std::move(text);
        Position = 1;
    }
    bool Parse(const std::string&) override { return false; }
};

struct TScanCase {
    const char* Text;
    std::int32_t Value;
};

const TScanCase ByteCases[] = {
    {"3A", 0x3A}, {"FF", 0xFF}, {"00", 0}, {"3a", 0x30}, {"G1", 1}, {":F", 15},
};

TEST(ScannerTest, ReadByteTakesOnlyUpperCaseDigits)
{
    for (const auto& row : ByteCases) {
        SCOPED_TRACE(row.Text);
        TScanner scanner(row.Text);
        scanner.Sum = 5;
        EXPECT_EQ(scanner.ReadByte(), row.Value);
        EXPECT_EQ(scanner.Sum, 5 + row.Value);
        EXPECT_EQ(scanner.Position, 3);
    }
}

TEST(ScannerTest, ReadWordIsHighByteFirstAndSumIsNotCut)
{
    TScanner word("1234");
    EXPECT_EQ(word.ReadWord(), 0x1234);
    EXPECT_EQ(word.Sum, 0x12 + 0x34);
    EXPECT_EQ(word.Position, 5);

    TScanner ones("FFFF");
    ones.ReadWord();
    EXPECT_EQ(ones.Sum, 510);
}

TEST(ScannerTest, ANewRecordIsZero)
{
    TScanner record("");
    EXPECT_EQ(record.RecType, 0);
    EXPECT_EQ(record.Address, 0u);
    EXPECT_EQ(record.Count, 0);
}

} // namespace
