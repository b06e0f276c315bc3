// CRCs and additive checksums over an image's bytes, by name or by their parameters.
#pragma once

#include "runtime/Exception.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// A CRC or a checksum, fed bytes in address order, one block after another.
class TChecksum {
public:
    TChecksum(int width, std::size_t wordSize) : Width(width), WordSize(wordSize) {}
    virtual ~TChecksum() = default;

    virtual void Process(const std::uint8_t* bytes, std::size_t count) = 0;
    // The value of the bytes fed so far, in the low Width bits.
    virtual std::uint32_t Value() const = 0;

    // Bits of the value: 8, 16 or 32.
    const int Width;
    // The bytes fed must be a whole number of words of this many bytes (4 for a unit fed 32-bit
    // words, 1 for the rest).
    const std::size_t WordSize;
};

// A model text that names no CRC or checksum, or gives parameters it cannot take; the message
// says what is accepted.
class EChecksumModel : public Exception {
public:
    using Exception::Exception;
};

// A CRC model of the CRC RevEng catalogue, under its name and the catalogue's aliases, with the
// value the catalogue gives for the nine bytes "123456789".
struct TCrcModel {
    std::string_view Name;
    std::string_view Aliases; // separated by blanks; may be empty
    int Width;
    std::uint32_t Check;
};

// The named models, in the order help lists them.
std::span<const TCrcModel> CrcModels();

// The CRC names and parameters, case-insensitive: a model of CrcModels or one of its aliases;
// "STM32", the value the STM32 CRC unit computes in its default mode over the bytes of a
// little-endian processor's flash (CRC-32/MPEG-2 of each 32-bit word read little-endian, so of the
// bytes in each group of four reversed); or the model's parameters in the catalogue's (Rocksoft)
// form, "width=32,poly=0x04C11DB7,init=0xFFFFFFFF,refin=true,refout=true,xorout=0xFFFFFFFF" with
// width 8, 16 or 32 (commas or blanks between them, as the catalogue lists them) and an optional
// check=, which must then be the CRC of "123456789" (name= and residue= are taken and not used).
// Raises EChecksumModel for anything else.
std::unique_ptr<TChecksum> MakeCrc(std::string_view text);

// The additive checksum names: "sum8", "sum16" or "sum32", the sum of the bytes in that many
// bits, with "-neg" its two's complement, so that the bytes and the value sum to zero. Raises
// EChecksumModel for anything else.
std::unique_ptr<TChecksum> MakeSum(std::string_view text);
