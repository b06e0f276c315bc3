// The string helpers every layer uses: numbers as options write them, hexadecimal text, case, and
// control characters made safe to show. They raise nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
