// The digit codec: bytes to upper-case hexadecimal digit pairs and back, the work every line of
// either file format goes through. Where the processor offers it (SSE2 on x86-64) the long runs
// are done in blocks of bytes at a time; the answers are the same either way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace HexCodecDetail {

constexpr std::array<signed char, 256> MakeDigitTable()
{
    std::array<signed char, 256> table{};
    for (auto& entry : table)
        entry = -1;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = static_cast<signed char>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) {
        table[c] = static_cast<signed char>(c - 'A' + 10);
        table[c + ('a' - 'A')] = static_cast<signed char>(c - 'A' + 10);
    }
    return table;
}

inline constexpr std::array<signed char, 256> DigitTable = MakeDigitTable();

} // namespace HexCodecDetail

// Value of a hexadecimal digit of either case, or -1 for any other character.
// Inline: the readers call it for every character of their input.
inline int HexDigitValue(char c) noexcept
{
    return HexCodecDetail::DigitTable[static_cast<unsigned char>(c)];
}

// Appends exactly `digits` upper-case hexadecimal digits of the low bits of value.
void AppendHex(std::string& out, std::uint32_t value, int digits);
// The same digits as AppendHex, and two for each of the count bytes, in order, written at out,
// which has room for them. Answer the end of what was written. The writers format their lines
// with these.
char* FormatHex(char* out, std::uint32_t value, int digits) noexcept;
char* FormatHexBytes(char* out, const std::uint8_t* bytes, std::size_t count) noexcept;

// Reads count pairs of hexadecimal digits of either case from text, the high digit first, into
// bytes. Answers the sum of the bytes, or -1 when any of the 2 x count characters is not a digit
// (bytes then holds garbage).
std::int32_t DecodeHexPairs(const char* text, std::size_t count, std::uint8_t* bytes) noexcept;
// The sum of count bytes.
std::uint32_t SumBytes(const std::uint8_t* bytes, std::size_t count) noexcept;
// True when each of the length characters of text is a hexadecimal digit of either case.
bool AllHexDigits(const char* text, std::size_t length) noexcept;
