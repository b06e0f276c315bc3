#include "runtime/Convert.h"

#include "runtime/Exception.h"

#include <array>
#include <optional>

namespace {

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

constexpr std::array<signed char, 256> DigitTable = MakeDigitTable();
constexpr char UpperHexDigits[] = "0123456789ABCDEF";

// Significant digits are what is left after leading zeros; more than eight do not fit.
std::optional<std::int32_t> ParseDigits(std::string_view digits, std::uint32_t base)
{
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    int significant = 0;
    for (char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0 || static_cast<std::uint32_t>(digit) >= base)
            return std::nullopt;
        if (value != 0 || digit != 0)
            ++significant;
        if (significant > 8)
            return std::nullopt;
        value = value * base + static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::optional<std::int32_t> TryStrToInt(std::string_view text)
{
    if (!text.empty() && text.front() == '$')
        return ParseDigits(text.substr(1), 16);
    return ParseDigits(text, 10);
}

} // namespace

int HexDigitValue(char c) noexcept
{
    return DigitTable[static_cast<unsigned char>(c)];
}

std::int32_t StrToInt(std::string_view text)
{
    if (const auto value = TryStrToInt(text))
        return *value;
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

std::int32_t StrToIntDef(std::string_view text, std::int32_t defaultValue) noexcept
{
    return TryStrToInt(text).value_or(defaultValue);
}

std::string IntToHex(std::uint32_t value, int minDigits)
{
    int digits = 1;
    while (digits < 8 && (value >> (4 * digits)) != 0)
        ++digits;
    std::string text;
    AppendHex(text, value, digits > minDigits ? digits : minDigits);
    return text;
}

void AppendHex(std::string& out, std::uint32_t value, int digits)
{
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out.push_back(shift >= 32 ? '0' : UpperHexDigits[(value >> shift) & 0xF]);
}

char UpCase(char c) noexcept
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

std::string UpperCase(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = UpCase(c);
    return result;
}
