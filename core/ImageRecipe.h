// The image recipe: what convert and crc make of their inputs. The inputs are loaded and merged in
// the order given, then the operations run in one fixed order, whatever order the request was
// written in: the start address given or dropped, the offset, the crops, the excludes, the fills
// in the order given, the pad, the start address given, then the placed values (CRCs and sums)
// in the order given. The request is data: how it was written (a command line, a window) is the
// caller's business.
#pragma once

#include "core/Checksum.h"
#include "core/Image.h"
#include "core/ImageFile.h"
#include "core/MemPage.h"
#include "core/MemoryMap.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The byte of the pad (and of a binary's gaps) when no fill gives one.
inline constexpr std::uint8_t DefaultFill = 0xFF;

// One input: an Intel HEX or S-record file, told from its content, or a raw binary loaded at
// BinaryAt. Standard: Path only names standard input.
struct TRecipeInput {
    std::string Path;
    bool Standard = false;
    std::optional<std::uint32_t> BinaryAt;
};

// Byte given to the empty addresses of Range, or of the image's span when there is no range.
struct TFill {
    std::uint8_t Byte = DefaultFill;
    std::optional<TAddressRange> Range;
};

// A value computed over the image and written into it at Address: a CRC or a sum of bytes, named
// by its model. Without a range it covers the lowest address up to Address, not included.
struct TPlacedValue {
    enum class TKind { Crc, Sum } Kind = TKind::Crc;
    std::string Model;
    std::uint32_t Address = 0;
    std::optional<TAddressRange> Range;
};

// What to make: the inputs and the operations.
struct TImageRecipe {
    std::vector<TRecipeInput> Inputs;
    // A line read past fails its input's load.
    bool Strict = false;
    TOverlapPolicy Overlap = TOverlapPolicy::Error;
    // The image's start address: Start when given, none when DropStart, else the last input's.
    // Either one is decided before the offset, which then neither moves nor refuses it.
    std::optional<std::uint32_t> Start;
    bool DropStart = false;
    std::optional<std::int64_t> Offset;
    std::vector<TAddressRange> Crops;
    std::vector<TAddressRange> Excludes;
    std::vector<TFill> Fills;
    // The image is extended with PadByte() up to this address, not included.
    std::optional<std::uint64_t> PadTo;
    std::vector<TPlacedValue> Values;
    // The byte order in which the values are written.
    bool BigEndian = false;

    // The last fill's byte, or DefaultFill.
    std::uint8_t PadByte() const { return Fills.empty() ? DefaultFill : Fills.back().Byte; }
};

// The checksum a placed value names; raises EChecksumModel for a model it does not know.
std::unique_ptr<TChecksum> MakeValue(const TPlacedValue& value);

// An input that could not be loaded: Input is its index; Message says why, without its name
// ("no such input file"). ReadPast holds the line that failed a strict load.
class EInputError : public Exception {
public:
    EInputError(std::size_t input, std::string message,
                std::optional<TSkippedLine> readPast = std::nullopt)
        : Exception(std::move(message)), Input(input), ReadPast(std::move(readPast))
    {
    }

    std::size_t Input;
    std::optional<TSkippedLine> ReadPast;
};

// The offset would push a byte or the start address out of the address space.
class EOffsetError : public EImageError {
public:
    using EImageError::EImageError;
};

// A value cannot be computed over its span First up to End (not included): there is no byte below
// its address to compute it over (NothingBelow, no span), the address Gap holds no byte, or the
// span is not made of whole words of WordBits bits. Value is its index among the recipe's values.
class ESpanError : public EImageError {
public:
    enum class TFault { NothingBelow, Gap, PartWord };

    ESpanError(TFault fault, std::uint64_t first, std::uint64_t end, std::uint64_t gap,
               int wordBits);

    TFault Fault;
    std::uint64_t First;
    std::uint64_t End;
    std::uint64_t Gap;
    int WordBits;
    std::size_t Value = 0;
};

// Told of each input as the recipe loads it, so that a caller can report on it in order.
class TRecipeListener {
public:
    virtual ~TRecipeListener() = default;
    // Input number input is about to be loaded.
    virtual void Loading(std::size_t input) = 0;
    // Input number input is loaded; skipped holds the lines it read past.
    virtual void Loaded(std::size_t input, const TSkippedLines& skipped) = 0;
};

// The loaded inputs that an image's runs point into: they must outlive it.
class TRecipeInputs {
public:
    // Loads input, index among the recipe's, as an image whose runs carry that index, telling
    // listener before the file is read and once it is read and found sound. Raises EInputError
    // when the file is missing or a folder, holds no record of either format, holds no record
    // that could be read, or (strict) has a line read past; and what the readers raise.
    TImage Load(const TRecipeInput& input, std::size_t index, bool strict,
                TRecipeListener& listener);

private:
    std::deque<TImageFile> Texts;
    std::deque<TMemPageList> Binaries;
    std::deque<TMemoryMap> Maps;
};

// Loads and merges the inputs of recipe into inputs, then runs its operations in their order,
// telling listener of each input. Raises what TRecipeInputs::Load raises, EOverlapConflict where
// the overlap policy refuses a merge, EOffsetError, and ESpanError for a value that cannot be
// computed.
TImage MakeImage(const TImageRecipe& recipe, TRecipeInputs& inputs, TRecipeListener& listener);

// Runs the operations of recipe, all but the loading, on image.
void Reshape(const TImageRecipe& recipe, TImage& image);

// Feeds value with image's bytes from first up to end (not included). Raises ESpanError when one
// of those addresses holds no byte or the span is not made of whole words.
void ComputeOver(const TImage& image, std::uint64_t first, std::uint64_t end, TChecksum& value);
