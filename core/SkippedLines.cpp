#include "core/SkippedLines.h"

#include "runtime/Strings.h"

#include <algorithm>

void TSkippedLines::Clear()
{
    Total = 0;
    Kept.clear();
}

void TSkippedLines::AddNote(std::int64_t line, std::string reason)
{
    ++Total;
    if (Kept.size() < KeptLimit)
        Kept.push_back({line, std::move(reason), false});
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

std::string AfterEndOfFile(std::int64_t count)
{
    const std::string reason = "after the end-of-file record";
    if (count == 1)
        return reason;
    return reason + ", and " + std::to_string(count - 1) + " more line" + (count == 2 ? "" : "s") +
           " after it";
}

std::string AfterChecksum(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " character" : " characters") +
           " after the checksum";
}

} // namespace SkipReason
