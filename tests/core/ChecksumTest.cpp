// Every CRC model against its catalogue check value, the STM32 unit's word order, parameters and
// the additive checksums.
#include "core/Checksum.h"

#include "runtime/Strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Process adds to what the object already holds and Value leaves it going, so several calls on one
// object give the checksum of all their bytes joined. Tests that feed in pieces call this for each
// piece and use only the last result; a fresh total needs a fresh object.
std::uint32_t ValueOf(TChecksum& checksum, std::string_view bytes)
{
    checksum.Process(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return checksum.Value();
}

// Splits the model's alias text at its blanks: "A B" gives "A", then "B".
std::vector<std::string> AliasesOf(const TCrcModel& model)
{
    std::vector<std::string> aliases;
    std::string_view rest = model.Aliases;
    while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        aliases.emplace_back(rest.substr(0, blank));
        // With no blank left, substr(0, npos) above has taken the whole remainder, so rest must
        // become empty here; npos + 1 would wrap round to 0 and the loop would never end.
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
    return aliases;
}

// Each model, by its name, each alias and its name in lower case, gives the catalogue's check
// value, fed whole or a byte at a time.
TEST(ChecksumTest, EveryNamedModelGivesItsCheckValue)
{
    // Without a lower bound an empty or truncated model table would pass, as the loop below would
    // have little or nothing to check.
    ASSERT_GE(CrcModels().size(), 8u);
    for (const TCrcModel& model : CrcModels()) {
        std::vector<std::string> names = AliasesOf(model);
        names.emplace_back(model.Name);
        std::string lower(model.Name);
        // std::tolower is undefined for negative values other than EOF, hence the step through
        // unsigned char where char is signed.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.push_back(lower);
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const auto whole = MakeCrc(name);
            EXPECT_EQ(whole->Width, model.Width);
            EXPECT_EQ(ValueOf(*whole, "123456789"), model.Check);
            // A second object is needed, since the first has already taken in the nine digits.
            // ValueOf also reads the value after each byte, so this shows that reading it midway
            // changes nothing.
            const auto byByte = MakeCrc(name);
            for (const char c : std::string_view("123456789"))
                ValueOf(*byByte, std::string_view(&c, 1));
            EXPECT_EQ(byByte->Value(), model.Check);
        }
    }
}

// The models the command line promises by name, with the catalogue's values.
TEST(ChecksumTest, TheModelsFirmwareUsesAreThere)
{
    // The check values are written out here, not taken from the model table, so a wrong entry in
    // the table cannot confirm itself. Names of one model, such as CRC-8 and CRC-8/SMBUS, share
    // one value.
    const struct {
        const char* Name;
        std::uint32_t Check;
    } cases[] = {
        {"CRC-32", 0xCBF43926},    {"CRC-32/ISO-HDLC", 0xCBF43926}, {"CRC-32/MPEG-2", 0x0376E6E7},
        {"CRC-32C", 0xE3069283},   {"CRC-32/ISCSI", 0xE3069283},    {"CRC-16/MODBUS", 0x4B37},
        {"CRC-16/XMODEM", 0x31C3}, {"CRC-16/IBM-3740", 0x29B1},     {"CRC-16/CCITT-FALSE", 0x29B1},
        {"CRC-16/KERMIT", 0x2189}, {"CRC-8/SMBUS", 0xF4},           {"CRC-8", 0xF4},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(ValueOf(*MakeCrc(row.Name), "123456789"), row.Check);
    }
}

// The STM32 unit reads each word little-endian: its value over bytes is CRC-32/MPEG-2 of the
// bytes with each group of four reversed, however the bytes are fed.
TEST(ChecksumTest, Stm32FeedsWordsWithTheirBytesReversed)
{
    const std::string bytes = "\x01\x02\x03\x04\x11\x22\x33\x44";
    const std::string reversed = "\x04\x03\x02\x01\x44\x33\x22\x11";
    const std::uint32_t expected = ValueOf(*MakeCrc("CRC-32/MPEG-2"), reversed);
    EXPECT_EQ(ValueOf(*MakeCrc("stm32"), bytes), expected);
    // Pieces of 3, 2 and 3 bytes split both words: the second piece ends the first word and begins
    // the next. The object must keep an unfinished word between calls, and reading its value then
    // must not disturb it.
    const auto pieces = MakeCrc("STM32");
    ValueOf(*pieces, bytes.substr(0, 3));
    ValueOf(*pieces, bytes.substr(3, 2));
    EXPECT_EQ(ValueOf(*pieces, bytes.substr(5)), expected);
    EXPECT_EQ(pieces->WordSize, 4u);
    // The unit's reset value over one word 0x00000000.
    EXPECT_EQ(ValueOf(*MakeCrc("STM32"), std::string(4, '\0')), 0xC704DD7Bu);
}

// Commas or blanks part the keys, numbers may be hexadecimal in either case or decimal, and check,
// residue and name may be present. In the fourth row 4129 is 0x1021 and 65535 is 0xFFFF, so it
// gives the 0x29B1 of CRC-16/IBM-3740.
TEST(ChecksumTest, ParametersInTheCataloguesFormGiveTheModel)
{
    const struct {
        const char* Model;
        std::uint32_t Check;
    } cases[] = {
        {"width=32,poly=0x04C11DB7,init=0xFFFFFFFF,refin=true,refout=true,xorout=0xFFFFFFFF",
         0xCBF43926},
        {"width=32 poly=0x04c11db7 init=0xffffffff refin=true refout=true xorout=0xffffffff "
         "check=0xcbf43926 residue=0xdebb20e3 name=\"CRC-32/ISO-HDLC\"",
         0xCBF43926},
        {"width=16,poly=0x8005,init=0xFFFF,refin=true,refout=true,xorout=0,check=0x4B37", 0x4B37},
        {"width=16,poly=4129,init=65535,refin=false,refout=false,xorout=0", 0x29B1},
        {"width=8,poly=0x07,init=0x00,refin=false,refout=false,xorout=0x00", 0xF4},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Model);
        EXPECT_EQ(ValueOf(*MakeCrc(row.Model), "123456789"), row.Check);
    }
}

// In the last row the keys left out count as init 0, no reflection and xorout 0, which for
// polynomial 0x8005 gives 0xFEE8, so the stated check of 0x1234 is refused.
TEST(ChecksumTest, RefusesWhatItCannotTakeSayingWhy)
{
    const struct {
        const char* Model;
        const char* Message;
    } cases[] = {
        {"CRC-99", "unknown CRC model 'CRC-99': use a CRC RevEng catalogue name such as CRC-32 or "
                   "CRC-16/MODBUS, or STM32, or width=...,poly=...,init=...,refin=...,"
                   "refout=...,xorout=..."},
        {"width=12,poly=0x80F", "CRC parameters 'width=12,poly=0x80F': width must be 8, 16 or 32"},
        {"width=16", "CRC parameters 'width=16': width and poly are needed"},
        {"width=16,poly=0x18005", "CRC parameters 'width=16,poly=0x18005': poly, init and xorout "
                                  "must fit the width"},
        {"width=16,poly=0x8005,refin=yes", "CRC parameters 'width=16,poly=0x8005,refin=yes': "
                                           "refin takes true or false"},
        {"width=16,poly=0x8005,seed=1", "CRC parameters 'width=16,poly=0x8005,seed=1': unknown "
                                        "key 'seed'"},
        {"width=16,poly=0x8005,init=x", "CRC parameters 'width=16,poly=0x8005,init=x': init takes "
                                        "a 32-bit number, not 'x'"},
        {"width=16,poly=0x8005,check=0x1234", "CRC parameters 'width=16,poly=0x8005,check=0x1234': "
                                              "check is 0x1234 but these parameters give 0xFEE8"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Model);
        try {
            MakeCrc(row.Model);
            ADD_FAILURE() << "accepted";
        } catch (const EChecksumModel& error) {
            const std::string message = error.Message;
            // Only as many characters as the row holds are compared, so a message may go on after
            // the expected text but must begin with it.
            EXPECT_EQ(message.substr(0, std::string(row.Message).size()), row.Message);
        }
    }
}

// The low 8 bits of 0x12AD4 are 0xD4, and 0x100 - 0xD4 = 0x2C; the low 16 are 0x2AD4, and 0x10000
// - 0x2AD4 = 0xD52C. It takes at least 258 bytes of 0xFF to pass 16 bits (257 x 255 = 65535), so a
// shorter input would not tell sum16 from sum32.
TEST(ChecksumTest, SumsTruncateToTheirWidthAndNegateAsTwosComplement)
{
    const std::string bytes(300, '\xFF'); // 300 x 255 = 76500 = 0x12AD4
    const struct {
        const char* Model;
        std::uint32_t Value;
    } cases[] = {
        {"sum8", 0xD4},        {"sum8-neg", 0x2C},    {"sum16", 0x2AD4},
        {"SUM16-NEG", 0xD52C}, {"sum32", 0x00012AD4}, {"sum32-neg", 0xFFFED52C},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Model);
        EXPECT_EQ(ValueOf(*MakeSum(row.Model), bytes), row.Value);
    }
    // An unknown sum name throws the same type as an unknown CRC model, so a caller can catch both
    // in one place.
    EXPECT_THROW(MakeSum("sum64"), EChecksumModel);
}

} // namespace
