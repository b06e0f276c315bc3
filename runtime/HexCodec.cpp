#include "runtime/HexCodec.h"

#include <array>
#include <cstring>

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(OMBRELUNE_PORTABLE_CODEC)
#include <emmintrin.h>
#endif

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

} // namespace

void AppendHex(std::string& out, std::uint32_t value, int digits)
{
    if (digits <= 0)
        return;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(digits));
    FormatHex(out.data() + start, value, digits);
}

// Fills the digits from the right, two at a time from the table of digit pairs.
char* FormatHex(char* out, std::uint32_t value, int digits) noexcept
{
    if (digits <= 0)
        return out;
    char* const end = out + digits;
    char* digit = end;
    int shift = 0;
    for (; digit - out >= 2; shift += 8) {
        digit -= 2;
        const std::uint32_t byte = shift < 32 ? (value >> shift) & 0xFF : 0;
        std::memcpy(digit, &ByteDigits[2 * byte], 2);
    }
    if (digit != out)
        *--digit = shift < 32 ? UpperHexDigits[(value >> shift) & 0xF] : '0';
    return end;
}

namespace {

// The readers and writers spend most of their time turning bytes into digit pairs and back, so
// these run sixteen, eight or four bytes at a time in SSE2 registers, which every x86-64 processor
// has; elsewhere, and for the shortest runs, the plain loops below do it. Both give the same bytes,
// digits and answers. OMBRELUNE_PORTABLE_CODEC builds the plain loops alone on any processor, so
// that their tests run where SSE2 is there.
#if (defined(__SSE2__) || defined(_M_X64)) && !defined(OMBRELUNE_PORTABLE_CODEC)
constexpr bool HaveBlocks = true;

// The values of sixteen characters taken as hexadecimal digits of either case; valid gets 0xFF
// for each character that is one and 0 for each that is not (whose value is then meaningless).
__m128i DigitValues(__m128i text, __m128i& valid)
{
    // unsigned x <= limit, byte by byte, is min(x, limit) == x
    const __m128i digit = _mm_sub_epi8(text, _mm_set1_epi8('0'));
    const __m128i letter =
        _mm_sub_epi8(_mm_or_si128(text, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    valid = _mm_or_si128(isDigit, isLetter);
    // the low four bits of "0" to "9" are 0 to 9, those of "A" to "F" and "a" to "f" 1 to 6
    return _mm_add_epi8(_mm_and_si128(text, _mm_set1_epi8(0x0F)),
                        _mm_and_si128(isLetter, _mm_set1_epi8(9)));
}

// Eight pairs of digit values, the high digit first, as eight bytes in the low halves of the
// 16-bit lanes.
__m128i JoinPairs(__m128i values)
{
    const __m128i high = _mm_and_si128(_mm_slli_epi16(values, 4), _mm_set1_epi16(0x00F0));
    return _mm_or_si128(high, _mm_srli_epi16(values, 8));
}

// The sum of the sixteen bytes of a register after the first `skip` ones (0 to 15).
std::int32_t SumAfter(__m128i bytes, std::size_t skip)
{
    // sixteen zeros, then sixteen 0xFF: read from 16 - skip on, it clears the first skip bytes
    alignas(16) static constexpr std::uint8_t Masks[32] = {
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
        0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Masks + 16 - skip));
    const __m128i sums = _mm_sad_epu8(_mm_and_si128(bytes, mask), _mm_setzero_si128());
    return _mm_cvtsi128_si32(_mm_add_epi32(sums, _mm_srli_si128(sums, 8)));
}

// Thirty-two digits of either case into sixteen bytes. Answers the sum of the bytes after the
// first `skip` ones, or -1 when any of the characters is not a digit.
std::int32_t Decode16(const unsigned char* digits, std::uint8_t* bytes, std::size_t skip)
{
    __m128i validFirst;
    __m128i validSecond;
    const __m128i first =
        DigitValues(_mm_loadu_si128(reinterpret_cast<const __m128i*>(digits)), validFirst);
    const __m128i second =
        DigitValues(_mm_loadu_si128(reinterpret_cast<const __m128i*>(digits + 16)), validSecond);
    if (_mm_movemask_epi8(_mm_and_si128(validFirst, validSecond)) != 0xFFFF)
        return -1;
    const __m128i packed = _mm_packus_epi16(JoinPairs(first), JoinPairs(second));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), packed);
    return SumAfter(packed, skip);
}

// Eight digits into four bytes; as Decode16.
std::int32_t Decode4(const unsigned char* digits, std::uint8_t* bytes, std::size_t skip)
{
    __m128i valid;
    const __m128i values =
        DigitValues(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(digits)), valid);
    if ((_mm_movemask_epi8(valid) & 0xFF) != 0xFF)
        return -1;
    const __m128i packed = _mm_packus_epi16(JoinPairs(values), _mm_setzero_si128());
    const auto four = static_cast<std::uint32_t>(_mm_cvtsi128_si32(packed));
    std::memcpy(bytes, &four, 4);
    return SumAfter(_mm_cvtsi32_si128(static_cast<int>(four)), skip);
}

// Sixteen digits into eight bytes; as Decode16.
std::int32_t Decode8(const unsigned char* digits, std::uint8_t* bytes, std::size_t skip)
{
    __m128i valid;
    const __m128i values =
        DigitValues(_mm_loadu_si128(reinterpret_cast<const __m128i*>(digits)), valid);
    if (_mm_movemask_epi8(valid) != 0xFFFF)
        return -1;
    const __m128i packed = _mm_packus_epi16(JoinPairs(values), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes), packed);
    return SumAfter(packed, skip);
}

// Sixteen nibbles, one per byte, into their upper-case digit characters.
__m128i DigitCharacters(__m128i nibbles)
{
    // "0" + n, and 7 more for 10 to 15 so that they land on "A" to "F"
    const __m128i letters =
        _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8(7));
    return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
}

// Sixteen bytes into thirty-two upper-case digits.
void Encode16(const std::uint8_t* bytes, char* digits)
{
    const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i low = _mm_and_si128(value, _mm_set1_epi8(0x0F));
    const __m128i high = _mm_and_si128(_mm_srli_epi16(value, 4), _mm_set1_epi8(0x0F));
    // high digit first
    _mm_storeu_si128(reinterpret_cast<__m128i*>(digits),
                     DigitCharacters(_mm_unpacklo_epi8(high, low)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(digits + 16),
                     DigitCharacters(_mm_unpackhi_epi8(high, low)));
}

// Eight bytes into sixteen upper-case digits.
void Encode8(const std::uint8_t* bytes, char* digits)
{
    const __m128i value = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
    const __m128i low = _mm_and_si128(value, _mm_set1_epi8(0x0F));
    const __m128i high = _mm_and_si128(_mm_srli_epi16(value, 4), _mm_set1_epi8(0x0F));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(digits),
                     DigitCharacters(_mm_unpacklo_epi8(high, low)));
}

// The sum of the bytes of `blocks` whole blocks of sixteen.
std::uint32_t SumBlocks(const std::uint8_t* bytes, std::size_t blocks)
{
    __m128i sums = _mm_setzero_si128();
    for (std::size_t k = 0; k < blocks; ++k) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(block, _mm_setzero_si128()));
    }
    return static_cast<std::uint32_t>(
        _mm_cvtsi128_si32(_mm_add_epi64(sums, _mm_srli_si128(sums, 8))));
}
#else
constexpr bool HaveBlocks = false;
std::int32_t Decode16(const unsigned char*, std::uint8_t*, std::size_t)
{
    return -1;
}
std::int32_t Decode8(const unsigned char*, std::uint8_t*, std::size_t)
{
    return -1;
}
std::int32_t Decode4(const unsigned char*, std::uint8_t*, std::size_t)
{
    return -1;
}
void Encode16(const std::uint8_t*, char*) {}
void Encode8(const std::uint8_t*, char*) {}
std::uint32_t SumBlocks(const std::uint8_t*, std::size_t)
{
    return 0;
}
#endif

// A digit's table value is 0 to 15 and a non-digit's -1, so OR-ing the values together is
// negative exactly when some character was not a digit.
bool DecodePairsOneByOne(const unsigned char* digits, std::size_t count, std::uint8_t* bytes)
{
    int any = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const int high = HexCodecDetail::DigitTable[digits[2 * k]];
        const int low = HexCodecDetail::DigitTable[digits[2 * k + 1]];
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

// Whole blocks, then one last block that ends at the last byte and may overlap the one before it:
// the overlapping digits are written twice, with the same values.
char* FormatHexBytes(char* out, const std::uint8_t* bytes, std::size_t count) noexcept
{
    if (!HaveBlocks || count < 8) {
        EncodeOneByOne(bytes, count, out);
    } else if (count < 16) {
        Encode8(bytes, out);
        Encode8(bytes + count - 8, out + 2 * (count - 8));
    } else {
        std::size_t k = 0;
        for (; k + 16 <= count; k += 16)
            Encode16(bytes + k, out + 2 * k);
        if (k < count)
            Encode16(bytes + count - 16, out + 2 * (count - 16));
    }
    return out + 2 * count;
}

std::uint32_t SumBytes(const std::uint8_t* bytes, std::size_t count) noexcept
{
    const std::size_t blocks = HaveBlocks ? count / 16 : 0;
    std::uint32_t sum = SumBlocks(bytes, blocks);
    for (std::size_t k = 16 * blocks; k < count; ++k)
        sum += bytes[k];
    return sum;
}

// Decodes count pairs in whole blocks of `block` bytes, then one last block that ends at the last
// pair (see FormatHexBytes); the bytes it shares with the block before it are counted once.
// count is at least `block`.
template <std::size_t block, typename TDecode>
std::int32_t DecodeInBlocks(const unsigned char* digits, std::size_t count, std::uint8_t* bytes,
                            TDecode decode)
{
    std::int32_t sum = 0;
    std::size_t k = 0;
    for (; k + block <= count; k += block) {
        const std::int32_t blockSum = decode(digits + 2 * k, bytes + k, 0);
        if (blockSum < 0)
            return -1;
        sum += blockSum;
    }
    if (k == count)
        return sum;
    const std::size_t last = count - block;
    const std::int32_t rest = decode(digits + 2 * last, bytes + last, k - last);
    return rest < 0 ? -1 : sum + rest;
}

// Reads and checks at once. Both readers run every character of their input through here.
std::int32_t DecodeHexPairs(const char* text, std::size_t count, std::uint8_t* bytes) noexcept
{
    const auto* digits = reinterpret_cast<const unsigned char*>(text);
    if (!HaveBlocks || count < 4) {
        if (!DecodePairsOneByOne(digits, count, bytes))
            return -1;
        return static_cast<std::int32_t>(SumBytes(bytes, count));
    }
    if (count < 8)
        return DecodeInBlocks<4>(digits, count, bytes, Decode4);
    if (count < 16)
        return DecodeInBlocks<8>(digits, count, bytes, Decode8);
    return DecodeInBlocks<16>(digits, count, bytes, Decode16);
}

bool AllHexDigits(const char* text, std::size_t length) noexcept
{
    int any = 0;
    for (std::size_t k = 0; k < length; ++k)
        any |= HexDigitValue(text[k]);
    return any >= 0;
}
