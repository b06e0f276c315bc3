// String and integer conversions the record formats rely on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Converts a decimal number, or a hexadecimal one after "$" (digits of either case). One to eight
// significant digits; leading zeros do not count. A blank, a sign or an empty field is not a
// number. Hexadecimal values wrap into the signed 32-bit range ("$FFFFFFFF" is -1).
// Raises EConvertError "'<text>' is not a valid integer value" for anything else.
std::int32_t StrToInt(std::string_view text);

// Raises the EConvertError of StrToInt for text: "'<text>' is not a valid integer value".
[[noreturn]] void RaiseInvalidInteger(std::string_view text);

// As StrToInt, but answers defaultValue where StrToInt would raise.
std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue) noexcept;

// Upper-case hexadecimal text of value, zero-padded on the left to at least minDigits digits.
std::string IntToHex(std::uint32_t value, int minDigits);

// ASCII upper-casing: only "a" to "z" change.
char UpCase(char c) noexcept;
std::string UpperCase(std::string_view text);

// text with every control character (below 0x20, and DEL) written as an escape: \n, \r, \t,
// else \xHH. A file name shown in a message can then neither break the message's line nor forge
// one of its own.
std::string EscapeControlCharacters(std::string_view text);
