// String and integer conversions the record formats rely on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Raises EConvertError "'<text>' is not a valid integer value", the failure of converting text to
// an integer. No record's digits are converted as "$" numbers any more: the digit codec
// (runtime/HexCodec) reads them. An S-record whose count leaves no room for its checksum still
// fails with the message that conversion gave.
[[noreturn]] void RaiseInvalidInteger(std::string_view text);

// An unsigned number as options and parameters write it: decimal, or hexadecimal after "0x" or
// "0X" (digits of either case). Empty when text is anything else: empty, signed, with a blank, or
// too large for 64 bits.
std::optional<std::uint64_t> ParseUnsigned(std::string_view text);

// Upper-case hexadecimal text of value, zero-padded on the left to at least minDigits digits.
std::string IntToHex(std::uint32_t value, int minDigits);

// ASCII upper-casing: only "a" to "z" change.
std::string UpperCase(std::string_view text);

// text with every control character (below 0x20, and DEL) written as an escape: \n, \r, \t,
// else \xHH. A file name shown in a message can then neither break the message's line nor forge
// one of its own.
std::string EscapeControlCharacters(std::string_view text);
