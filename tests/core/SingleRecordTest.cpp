#include "core/SingleRecord.h"

#include <gtest/gtest.h>

namespace {

// A record type with no format of its own, to reach the base alone.
class TBareRecord : public TSingleRecord {
public:
    bool Parse(const std::string&) override { return false; }
};

TEST(SingleRecordTest, ANewRecordIsZero)
{
    TBareRecord record;
    EXPECT_EQ(record.RecType, 0);
    EXPECT_EQ(record.Address, 0u);
    EXPECT_EQ(record.Count, 0);
    EXPECT_EQ(record.Position, 0);
}

} // namespace
