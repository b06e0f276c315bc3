#include "core/SkippedLines.h"

#include "runtime/Convert.h"

#include <algorithm>

void TSkippedLines::Clear()
{
    Total = 0;
    Kept.clear();
}

bool IsBlankLine(std::string_view line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

namespace SkipReason {

std::string NotAHexDigit(std::size_t column)
{
    return "not a hexadecimal digit in column " + std::to_string(column);
}

std::string Checksum(unsigned computed, unsigned given)
{
    return "checksum is " + IntToHex(computed, 2) + ", the record says " + IntToHex(given, 2);
}

std::string UnknownType(std::string_view type)
{
    return "unknown record type " + std::string(type);
}

} // namespace SkipReason
