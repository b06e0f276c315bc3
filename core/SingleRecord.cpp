#include "core/SingleRecord.h"

namespace {

std::int32_t UpperHexDigitOrZero(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

} // namespace

std::int32_t TSingleRecord::ReadByte()
{
    std::int32_t value = 0;
    for (int digit = 0; digit < 2; ++digit) {
        value = value * 16 + UpperHexDigitOrZero(Text[static_cast<std::size_t>(Position - 1)]);
        ++Position;
    }
    Sum += value;
    return value;
}

std::int32_t TSingleRecord::ReadWord()
{
    const std::int32_t high = ReadByte();
    return high * 256 + ReadByte();
}
