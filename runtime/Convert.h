// String and integer conversions the record formats rely on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ConvertDetail {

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

} // namespace ConvertDetail

// Value of a hexadecimal digit of either case, or -1 for any other character.
// Inline: the readers call it for every character of their input.
inline int HexDigitValue(char c) noexcept
{
    return ConvertDetail::DigitTable[static_cast<unsigned char>(c)];
}

// Converts a decimal number, or a hexadecimal one after "$" (digits of either case). One to eight
// significant digits; leading zeros do not count. A blank, a sign or an empty field is not a
// number. Hexadecimal values wrap into the signed 32-bit range ("$FFFFFFFF" is -1).
// Raises EConvertError "'<text>' is not a valid integer value" for anything else.
std::int32_t StrToInt(std::string_view text);

// As StrToInt, but answers defaultValue where StrToInt would raise.
std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue) noexcept;

// Upper-case hexadecimal text of value, zero-padded on the left to at least minDigits digits.
std::string IntToHex(std::uint32_t value, int minDigits);

// Appends exactly `digits` upper-case hexadecimal digits of the low bits of value.
void AppendHex(std::string& out, std::uint32_t value, int digits);
// Appends two upper-case hexadecimal digits for each of the count bytes, in order.
void AppendHexBytes(std::string& out, const std::uint8_t* bytes, std::size_t count);
// The same digits as AppendHex and AppendHexBytes, written at out, which has room for them.
// Answer the end of what was written. The writers format their lines with these.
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

// ASCII upper-casing: only "a" to "z" change.
char UpCase(char c) noexcept;
std::string UpperCase(std::string_view text);
