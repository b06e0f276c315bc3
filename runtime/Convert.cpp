#include "runtime/Convert.h"

#include "runtime/Exception.h"

#include <array>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#include <optional>

namespace {

constexpr char UpperHexDigits[] = "0123456789ABCDEF";

// The two digits of every byte value, side by side: formatting a byte is one table read
// instead of two shifts, two look-ups and two appends. The writers format every byte this way.
constexpr std::array<char, 512> MakeByteDigitTable()
{
    std::array<char, 512> table{};
    for (int value = 0; value < 256; ++value) {
        table[2 * value] = UpperHexDigits[value >> 4];
        table[2 * value + 1] = UpperHexDigits[value & 0xF];
    }
    return table;
}

constexpr std::array<char, 512> ByteDigits = MakeByteDigitTable();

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

// Grows out once and fills the new digits from the right, instead of one push_back per digit.
void AppendHex(std::string& out, std::uint32_t value, int digits)
{
    if (digits <= 0)
        return;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(digits));
    char* digit = out.data() + out.size();
    for (int shift = 0; shift < 4 * digits; shift += 4)
        *--digit = shift >= 32 ? '0' : UpperHexDigits[(value >> shift) & 0xF];
}

namespace {

// The readers and writers spend most of their time turning bytes into digit pairs and back, so
// these run eight bytes (sixteen digits) at a time in SSE2 registers, which every x86-64
// processor has; elsewhere, and for runs shorter than eight bytes, the plain loops below do it.
// Both give the same bytes, digits and answers.
#if defined(__SSE2__) || defined(_M_X64)
constexpr bool HaveBlocks = true;
constexpr std::size_t BlockBytes = 8;

// Sixteen digits of either case into eight bytes. Answers the sum of the bytes after the first
// `skip` ones, or -1 when any of the digits is not one.
std::int32_t DecodeBlock(const unsigned char* digits, std::uint8_t* bytes, int skip)
{
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits));
    // "0" to "9" become 0 to 9; "A" to "F" and "a" to "f" become 0 to 5 (after folding the case)
    const __m128i digit = _mm_sub_epi8(text, _mm_set1_epi8('0'));
    const __m128i letter =
        _mm_sub_epi8(_mm_or_si128(text, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    // unsigned x <= limit, byte by byte, is min(x, limit) == x
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    if (_mm_movemask_epi8(_mm_or_si128(isDigit, isLetter)) != 0xFFFF)
        return -1;
    const __m128i nibbles =
        _mm_or_si128(_mm_and_si128(isDigit, digit),
                     _mm_andnot_si128(isDigit, _mm_add_epi8(letter, _mm_set1_epi8(10))));
    // Each 16-bit lane holds a pair, its high digit in the low byte: high << 4 | low.
    const __m128i high = _mm_and_si128(_mm_slli_epi16(nibbles, 4), _mm_set1_epi16(0x00F0));
    const __m128i low = _mm_srli_epi16(nibbles, 8);
    const __m128i packed = _mm_packus_epi16(_mm_or_si128(high, low), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes), packed);
    // The skipped bytes are the lowest of the 64-bit lane; shifting them out leaves the rest to
    // sum.
    const __m128i counted = _mm_srl_epi64(packed, _mm_cvtsi32_si128(8 * skip));
    return _mm_cvtsi128_si32(_mm_sad_epu8(counted, _mm_setzero_si128()));
}

// Eight bytes into sixteen upper-case digits.
void EncodeBlock(const std::uint8_t* bytes, char* digits)
{
    const __m128i value = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
    const __m128i low = _mm_and_si128(value, _mm_set1_epi8(0x0F));
    const __m128i high = _mm_and_si128(_mm_srli_epi16(value, 4), _mm_set1_epi8(0x0F));
    const __m128i nibbles = _mm_unpacklo_epi8(high, low); // high digit first
    // "0" + n, and 7 more for 10 to 15 so that they land on "A" to "F"
    const __m128i letters =
        _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8(7));
    const __m128i text = _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(digits), text);
}
#else
constexpr bool HaveBlocks = false;
constexpr std::size_t BlockBytes = 8;
std::int32_t DecodeBlock(const unsigned char*, std::uint8_t*, int)
{
    return -1;
}
void EncodeBlock(const std::uint8_t*, char*) {}
#endif

// A digit's table value is 0 to 15 and a non-digit's -1, so OR-ing the values together is
// negative exactly when some character was not a digit.
bool DecodePairsOneByOne(const unsigned char* digits, std::size_t count, std::uint8_t* bytes)
{
    int any = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const int high = ConvertDetail::DigitTable[digits[2 * k]];
        const int low = ConvertDetail::DigitTable[digits[2 * k + 1]];
        any |= high | low;
        bytes[k] = static_cast<std::uint8_t>((high << 4) | low);
    }
    return any >= 0;
}

void EncodeOneByOne(const std::uint8_t* bytes, std::size_t count, char* digits)
{
    for (std::size_t k = 0; k < count; ++k)
        std::memcpy(digits + 2 * k, &ByteDigits[2 * bytes[k]], 2);
}

} // namespace

void AppendHexBytes(std::string& out, const std::uint8_t* bytes, std::size_t count)
{
    const std::size_t start = out.size();
    out.resize(start + 2 * count);
    char* digits = out.data() + start;
    if (!HaveBlocks || count < BlockBytes) {
        EncodeOneByOne(bytes, count, digits);
        return;
    }
    // Whole blocks, then one last block that ends at the last byte and may overlap the one
    // before it: the overlapping digits are written twice, with the same values.
    std::size_t k = 0;
    for (; k + BlockBytes <= count; k += BlockBytes)
        EncodeBlock(bytes + k, digits + 2 * k);
    if (k < count)
        EncodeBlock(bytes + count - BlockBytes, digits + 2 * (count - BlockBytes));
}

std::uint32_t SumBytes(const std::uint8_t* bytes, std::size_t count) noexcept
{
    std::uint32_t sum = 0;
    for (std::size_t k = 0; k < count; ++k)
        sum += bytes[k];
    return sum;
}

// Reads and checks at once. Both readers run every character of their input through here.
std::int32_t DecodeHexPairs(const char* text, std::size_t count, std::uint8_t* bytes) noexcept
{
    const auto* digits = reinterpret_cast<const unsigned char*>(text);
    if (!HaveBlocks || count < BlockBytes) {
        if (!DecodePairsOneByOne(digits, count, bytes))
            return -1;
        return static_cast<std::int32_t>(SumBytes(bytes, count));
    }
    // Whole blocks, then one last block that ends at the last pair (see AppendHexBytes); the
    // bytes it shares with the block before it are counted once.
    std::int32_t sum = 0;
    std::size_t k = 0;
    for (; k + BlockBytes <= count; k += BlockBytes) {
        const std::int32_t blockSum = DecodeBlock(digits + 2 * k, bytes + k, 0);
        if (blockSum < 0)
            return -1;
        sum += blockSum;
    }
    if (k < count) {
        const std::size_t last = count - BlockBytes;
        const std::int32_t blockSum =
            DecodeBlock(digits + 2 * last, bytes + last, static_cast<int>(k - last));
        if (blockSum < 0)
            return -1;
        sum += blockSum;
    }
    return sum;
}

bool AllHexDigits(const char* text, std::size_t length) noexcept
{
    int any = 0;
    for (std::size_t k = 0; k < length; ++k)
        any |= HexDigitValue(text[k]);
    return any >= 0;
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
