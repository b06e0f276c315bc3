// The text of the top-level error box.
#include "ui/ErrorHandler.h"
#include "runtime/Exception.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(ExceptionTextTest, AddsFileAndLineOnlyWhereTheFailureKnowsThem)
{
    EConvertError withPlace("'$' is not a valid integer value");
    withPlace.FileName = "fw.s19";
    withPlace.Line = 12;
    EConvertError withoutLine = withPlace;
    withoutLine.Line = 0;
    EConvertError withoutFile = withPlace;
    withoutFile.FileName.clear();
    const EInOutError inOut("Cannot create file \"out.s19\": Permission denied");
    const std::runtime_error other("something else");

    // Pointers to the base class let one loop cover unrelated exception types.
    const std::pair<const std::exception*, std::string> rows[] = {
        {&withPlace, "'$' is not a valid integer value\nIn \"fw.s19\", line 12."},
        {&withoutLine, "'$' is not a valid integer value"},
        {&withoutFile, "'$' is not a valid integer value"},
        {&inOut, "Cannot create file \"out.s19\": Permission denied"},
        {&other, "something else"},
    };
    for (const auto& [error, expected] : rows)
        EXPECT_EQ(ExceptionText(*error), expected);
}

} // namespace
