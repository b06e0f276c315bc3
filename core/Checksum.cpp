/*
 * Turns a model text into an object that is fed bytes block by block and can give its value at any
 * point. A text holding "=" is parsed into parameters, checked for range and, when check= is
 * given, tried on a known input; other text is upper-cased and looked up by name. Each request
 * builds a new object with its own running state, so several checksums can run side by side. The
 * table of named models serves both the lookup and the public list.
 */
#include "core/Checksum.h"

#include "runtime/Strings.h"

#include <boost/crc.hpp>

#include <array>
#include <optional>
#include <vector>

namespace {

// A string_view leaves out the literal's closing null, so exactly nine bytes reach the CRC.
constexpr std::string_view CheckInput = "123456789";

std::uint32_t Mask(int width)
{
    // Width 32 stands apart because shifting a 32-bit value by 32 is undefined. For 8, (1 << 8) -
    // 1 is 0xFF.
    return width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
}

// A model whose parameters are known when compiling: Boost's table-driven CRC.
template <int Bits, std::uint32_t Poly, std::uint32_t Init, bool RefIn, bool RefOut,
          std::uint32_t XorOut>
class TOptimalCrc : public TChecksum {
public:
    TOptimalCrc() : TChecksum(Bits, 1) {}
    void Process(const std::uint8_t* bytes, std::size_t count) override
    {
        Crc.process_bytes(bytes, count);
    }
    // Boost applies the final reflection and XOR to the result only, not to the running remainder,
    // so more bytes may be fed after a value was read.
    std::uint32_t Value() const override { return Crc.checksum(); }

private:
    // Boost wants the final XOR before the two reflection flags, whereas this template, like the
    // catalogue, has it last. Swapping them would still compile, since the types convert.
    boost::crc_optimal<Bits, Poly, Init, XorOut, RefIn, RefOut> Crc;
};

// A model given by its parameters on the command line.
template <int Bits> class TBasicCrc : public TChecksum {
public:
    // Takes the catalogue's order and hands it to Boost in Boost's own, with xorOut ahead of the
    // flags.
    TBasicCrc(std::uint32_t poly, std::uint32_t init, bool refIn, bool refOut, std::uint32_t xorOut)
        : TChecksum(Bits, 1), Crc(poly, init, xorOut, refIn, refOut)
    {
    }
    void Process(const std::uint8_t* bytes, std::size_t count) override
    {
        Crc.process_bytes(bytes, count);
    }
    std::uint32_t Value() const override { return Crc.checksum(); }

private:
    // Works bit by bit without a table, which is slower but lets the parameters be known only at
    // run time. Just the width must be fixed when compiling.
    boost::crc_basic<Bits> Crc;
};

// The STM32 CRC unit in its default mode computes CRC-32/MPEG-2 over 32-bit words, most
// significant bit first; a little-endian core reads each word of flash with its four bytes
// reversed. The bytes are fed here in address order and reach the CRC a word at a time, reversed.
class TStm32Crc : public TChecksum {
public:
    TStm32Crc() : TChecksum(32, 4) {}
    void Process(const std::uint8_t* bytes, std::size_t count) override
    {
        for (std::size_t k = 0; k < count; ++k) {
            // Fills the word from its end: bytes 11 22 33 44 are stored as 44 33 22 11. Held stays
            // between 0 and 3 here, so the index is in range.
            Word[3 - Held] = bytes[k];
            if (++Held == 4) {
                Crc.process_bytes(Word.data(), Word.size());
                Held = 0;
            }
        }
    }
    // Bytes still held for an unfinished word are not in the value; that is why the constructor
    // passes a word size of 4, which obliges the caller to feed whole words.
    std::uint32_t Value() const override { return Crc.checksum(); }

private:
    boost::crc_optimal<32, 0x04C11DB7, 0xFFFFFFFF, 0, false, false> Crc;
    std::array<std::uint8_t, 4> Word{};
    // Kept between calls, so a word may begin in one block and end in the next.
    std::size_t Held = 0;
};

// Adds in 32 bits and cuts to the width only when read. Wrapping at 2^32 does not disturb the
// lower bits, so the result equals a sum kept in 8 or 16 bits throughout. Bytes FF 02 add up to
// 0x101: sum8 gives 0x01, and negated 0xFF, which brings the total to 0x200, zero in 8 bits.
class TSum : public TChecksum {
public:
    TSum(int width, bool negated) : TChecksum(width, 1), Negated(negated) {}
    void Process(const std::uint8_t* bytes, std::size_t count) override
    {
        for (std::size_t k = 0; k < count; ++k)
            Sum += bytes[k];
    }
    std::uint32_t Value() const override { return (Negated ? 0u - Sum : Sum) & Mask(Width); }

private:
    bool Negated;
    std::uint32_t Sum = 0;
};

// Pairs the public description with a function that builds the CRC. A function pointer is used
// because every set of parameters is a class of its own, and because a stored object would carry
// its state from one user to the next.
struct TModelEntry {
    TCrcModel Model;
    std::unique_ptr<TChecksum> (*Make)();
};

// Gives all the CRC classes one signature, so that the table can hold them. The parameters are in
// the order of the table's rows.
template <int Width, std::uint32_t Poly, std::uint32_t Init, bool RefIn, bool RefOut,
          std::uint32_t XorOut>
std::unique_ptr<TChecksum> Make()
{
    return std::make_unique<TOptimalCrc<Width, Poly, Init, RefIn, RefOut, XorOut>>();
}

// The catalogue's parameters: width, poly, init, refin, refout, xorout; then its check value.
const TModelEntry Models[] = {
    {{"CRC-32/ISO-HDLC", "CRC-32 CRC-32/ADCCP CRC-32/V-42 CRC-32/XZ PKZIP", 32, 0xCBF43926},
     Make<32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF>},
    {{"CRC-32/MPEG-2", "", 32, 0x0376E6E7}, Make<32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0>},
    {{"CRC-32/ISCSI", "CRC-32C CRC-32/BASE91-C CRC-32/CASTAGNOLI CRC-32/INTERLAKEN", 32,
      0xE3069283},
     Make<32, 0x1EDC6F41, 0xFFFFFFFF, true, true, 0xFFFFFFFF>},
    {{"CRC-32/BZIP2", "CRC-32/AAL5 CRC-32/DECT-B B-CRC-32", 32, 0xFC891918},
     Make<32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0xFFFFFFFF>},
    {{"CRC-32/CKSUM", "CKSUM CRC-32/POSIX", 32, 0x765E7680},
     Make<32, 0x04C11DB7, 0, false, false, 0xFFFFFFFF>},
    {{"CRC-32/JAMCRC", "JAMCRC", 32, 0x340BC6D9}, Make<32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0>},
    {{"CRC-32/AUTOSAR", "", 32, 0x1697D06A},
     Make<32, 0xF4ACFB13, 0xFFFFFFFF, true, true, 0xFFFFFFFF>},
    {{"CRC-32/AIXM", "CRC-32Q", 32, 0x3010BF7F}, Make<32, 0x814141AB, 0, false, false, 0>},
    {{"CRC-16/MODBUS", "MODBUS", 16, 0x4B37}, Make<16, 0x8005, 0xFFFF, true, true, 0>},
    {{"CRC-16/XMODEM", "CRC-16/ACORN CRC-16/LTE CRC-16/V-41-MSB XMODEM ZMODEM", 16, 0x31C3},
     Make<16, 0x1021, 0, false, false, 0>},
    {{"CRC-16/IBM-3740", "CRC-16/AUTOSAR CRC-16/CCITT-FALSE", 16, 0x29B1},
     Make<16, 0x1021, 0xFFFF, false, false, 0>},
    {{"CRC-16/KERMIT",
      "CRC-16/BLUETOOTH CRC-16/CCITT CRC-16/CCITT-TRUE CRC-16/V-41-LSB CRC-CCITT KERMIT", 16,
      0x2189},
     Make<16, 0x1021, 0, true, true, 0>},
    {{"CRC-16/ARC", "ARC CRC-16 CRC-16/LHA CRC-IBM", 16, 0xBB3D},
     Make<16, 0x8005, 0, true, true, 0>},
    {{"CRC-16/IBM-SDLC", "CRC-16/ISO-HDLC CRC-16/ISO-IEC-14443-3-B CRC-16/X-25 CRC-B X-25", 16,
      0x906E},
     Make<16, 0x1021, 0xFFFF, true, true, 0xFFFF>},
    {{"CRC-16/USB", "", 16, 0xB4C8}, Make<16, 0x8005, 0xFFFF, true, true, 0xFFFF>},
    {{"CRC-16/GENIBUS", "CRC-16/DARC CRC-16/EPC CRC-16/EPC-C1G2 CRC-16/I-CODE", 16, 0xD64E},
     Make<16, 0x1021, 0xFFFF, false, false, 0xFFFF>},
    {{"CRC-16/UMTS", "CRC-16/BUYPASS CRC-16/VERIFONE", 16, 0xFEE8},
     Make<16, 0x8005, 0, false, false, 0>},
    {{"CRC-16/MCRF4XX", "", 16, 0x6F91}, Make<16, 0x1021, 0xFFFF, true, true, 0>},
    {{"CRC-16/MAXIM-DOW", "CRC-16/MAXIM", 16, 0x44C2}, Make<16, 0x8005, 0, true, true, 0xFFFF>},
    {{"CRC-16/DNP", "", 16, 0xEA82}, Make<16, 0x3D65, 0, true, true, 0xFFFF>},
    {{"CRC-8/SMBUS", "CRC-8", 8, 0xF4}, Make<8, 0x07, 0, false, false, 0>},
    {{"CRC-8/MAXIM-DOW", "CRC-8/MAXIM DOW-CRC", 8, 0xA1}, Make<8, 0x31, 0, true, true, 0>},
    {{"CRC-8/AUTOSAR", "", 8, 0xDF}, Make<8, 0x2F, 0xFF, false, false, 0xFF>},
    {{"CRC-8/I-432-1", "CRC-8/ITU", 8, 0xA1}, Make<8, 0x07, 0, false, false, 0x55>},
    {{"CRC-8/ROHC", "", 8, 0xD0}, Make<8, 0x07, 0xFF, true, true, 0>},
    {{"CRC-8/SAE-J1850", "", 8, 0x4B}, Make<8, 0x1D, 0xFF, false, false, 0xFF>},
};

// Kept out of the table, as its byte reversal cannot be expressed by the table's parameters;
// CrcModels therefore does not list it. It must be upper case, since it is compared with
// upper-cased text.
constexpr std::string_view Stm32Name = "STM32";

// Copies the descriptions into an array of their own, because a span of TCrcModel cannot step over
// the function pointers between them. The copied views still point at the literals.
std::vector<TCrcModel> ModelList()
{
    std::vector<TCrcModel> models;
    for (const TModelEntry& entry : Models)
        models.push_back(entry.Model);
    return models;
}

// Matches whole words only: in "ARC CRC-16 CRC-16/LHA CRC-IBM", "CRC-16" is found but "CRC" is
// not. An empty list matches nothing.
bool IsAlias(std::string_view aliases, std::string_view name)
{
    while (!aliases.empty()) {
        const std::size_t blank = aliases.find(' ');
        if (aliases.substr(0, blank) == name)
            return true;
        // The last word needs its own case: npos + 1 wraps to 0, which would start the list again
        // and never end.
        aliases = blank == std::string_view::npos ? std::string_view() : aliases.substr(blank + 1);
    }
    return false;
}

// The name must already be upper case, as the table's names and aliases are. The first match wins,
// and the pointer stays valid because the table is static.
const TModelEntry* ModelNamed(const std::string& upperName)
{
    for (const TModelEntry& entry : Models) {
        if (entry.Model.Name == upperName || IsAlias(entry.Model.Aliases, upperName))
            return &entry;
    }
    return nullptr;
}

// The parameters of a model in the catalogue's form, separated by commas or blanks.
struct TParameters {
    // Optional, so that a key left out differs from one given as 0. The 64 bits let a number too
    // large for 32 be noticed and refused instead of cut.
    std::optional<std::uint64_t> Width, Poly, Init, XorOut, Check;
    bool RefIn = false;
    bool RefOut = false;
};

// Takes the whole model text, not just the faulty field, so that the message quotes what the user
// gave. Being noreturn, it lets ParseBool end without a return.
[[noreturn]] void RaiseBadParameters(std::string_view text, const std::string& why)
{
    throw EChecksumModel("CRC parameters '" + std::string(text) + "': " + why +
                         "; the form is width=8|16|32,poly=N,init=N,refin=true|false,"
                         "refout=true|false,xorout=N[,check=N]");
}

bool ParseBool(std::string_view text, std::string_view key, std::string_view value)
{
    if (value == "true")
        return true;
    if (value == "false")
        return false;
    RaiseBadParameters(text, std::string(key) + " takes true or false");
}

// Splits at each comma or blank, then each field at its first "=". A repeated key takes its last
// value; whether the needed keys are there is left to the caller.
TParameters ParseParameters(std::string_view text)
{
    TParameters parameters;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t separator = rest.find_first_of(", ");
        const std::string_view field = rest.substr(0, separator);
        rest =
            separator == std::string_view::npos ? std::string_view() : rest.substr(separator + 1);
        // "width=8, poly=0x07" has an empty field between the comma and the blank, so empty fields
        // are passed over.
        if (field.empty())
            continue;
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos)
            RaiseBadParameters(text, std::string(field).insert(0, 1, '\'') + "' is not key=value");
        const std::string key = std::string(field.substr(0, equals));
        const std::string_view value = field.substr(equals + 1);
        // Points at the number the key sets, and stays null for refin and refout, which are stored
        // at once, and for name and residue, whose values are not looked at.
        std::optional<std::uint64_t>* number = nullptr;
        if (key == "width")
            number = &parameters.Width;
        else if (key == "poly")
            number = &parameters.Poly;
        else if (key == "init")
            number = &parameters.Init;
        else if (key == "xorout")
            number = &parameters.XorOut;
        else if (key == "check")
            number = &parameters.Check;
        else if (key == "refin")
            parameters.RefIn = ParseBool(text, key, value);
        else if (key == "refout")
            parameters.RefOut = ParseBool(text, key, value);
        else if (key != "name" && key != "residue")
            RaiseBadParameters(text, "unknown key '" + key + "'");
        if (number) {
            *number = ParseUnsigned(value);
            // The test for an empty result comes first, since the second one reads the number.
            if (!*number || **number > 0xFFFFFFFF)
                RaiseBadParameters(text, key + " takes a 32-bit number, not '" +
                                             std::string(value) + "'");
        }
    }
    return parameters;
}

// Four bits make a digit, so widths 8, 16 and 32 ask for 2, 4 and 8 digits.
std::string HexText(std::uint32_t value, int width)
{
    std::string text = "0x";
    return text.append(IntToHex(value, width / 4));
}

std::unique_ptr<TChecksum> MakeFromParameters(std::string_view text)
{
    const TParameters parameters = ParseParameters(text);
    if (!parameters.Width || !parameters.Poly)
        RaiseBadParameters(text, "width and poly are needed");
    // The parser let through at most 0xFFFFFFFF; what exceeds an int turns negative here and fails
    // the next test. That test must precede Mask, which shifts by the width.
    const int width = static_cast<int>(*parameters.Width);
    if (width != 8 && width != 16 && width != 32)
        RaiseBadParameters(text, "width must be 8, 16 or 32");
    // The polynomial is given without its leading term: for width 8, 0x07 is taken and 0x107 is
    // refused. Values left out count as 0 and pass.
    for (const auto& value : {parameters.Poly, parameters.Init, parameters.XorOut}) {
        if (value.value_or(0) > Mask(width))
            RaiseBadParameters(text, "poly, init and xorout must fit the width");
    }
    const auto poly = static_cast<std::uint32_t>(*parameters.Poly);
    const auto init = static_cast<std::uint32_t>(parameters.Init.value_or(0));
    const auto xorOut = static_cast<std::uint32_t>(parameters.XorOut.value_or(0));
    // The width is a template argument, so each one needs its own branch. A lambda, because a
    // check= makes it run twice.
    const auto make = [&]() -> std::unique_ptr<TChecksum> {
        if (width == 8)
            return std::make_unique<TBasicCrc<8>>(poly, init, parameters.RefIn, parameters.RefOut,
                                                  xorOut);
        if (width == 16)
            return std::make_unique<TBasicCrc<16>>(poly, init, parameters.RefIn, parameters.RefOut,
                                                   xorOut);
        return std::make_unique<TBasicCrc<32>>(poly, init, parameters.RefIn, parameters.RefOut,
                                               xorOut);
    };
    // Compared at full size, so a check wider than the CRC, such as 0x1F4 for width 8, cannot
    // match and is refused.
    if (parameters.Check) {
        const std::unique_ptr<TChecksum> check = make();
        check->Process(reinterpret_cast<const std::uint8_t*>(CheckInput.data()), CheckInput.size());
        if (check->Value() != *parameters.Check)
            RaiseBadParameters(
                text, "check is " + HexText(static_cast<std::uint32_t>(*parameters.Check), width) +
                          " but these parameters give " + HexText(check->Value(), width));
    }
    // A new object, since the one used for the check has already taken in nine bytes.
    return make();
}

} // namespace

// Built on the first call and kept until the program ends, so the span handed out stays valid.
std::span<const TCrcModel> CrcModels()
{
    static const std::vector<TCrcModel> models = ModelList();
    return models;
}

// No model name contains "=", so that character alone tells parameters from a name.
std::unique_ptr<TChecksum> MakeCrc(std::string_view text)
{
    if (text.find('=') != std::string_view::npos)
        return MakeFromParameters(text);
    const std::string name = UpperCase(text);
    if (name == Stm32Name)
        return std::make_unique<TStm32Crc>();
    if (const TModelEntry* entry = ModelNamed(name))
        return entry->Make();
    throw EChecksumModel("unknown CRC model '" + std::string(text) +
                         "': use a CRC RevEng catalogue name such as CRC-32 or CRC-16/MODBUS, "
                         "or STM32, or width=...,poly=...,init=...,refin=...,"
                         "refout=...,xorout=...");
}

std::unique_ptr<TChecksum> MakeSum(std::string_view text)
{
    const std::string name = UpperCase(text);
    for (const int width : {8, 16, 32}) {
        const std::string plain = "SUM" + std::to_string(width);
        // "sum16-neg" becomes "SUM16-NEG", which differs from the plain "SUM16", so the sum is
        // negated.
        if (name == plain || name == plain + "-NEG")
            return std::make_unique<TSum>(width, name != plain);
    }
    throw EChecksumModel("unknown checksum '" + std::string(text) +
                         "': use sum8, sum16 or sum32, with -neg for the two's complement");
}
