/*
 * Turns a recipe into one memory image. MakeImage loads the inputs one at a time, merges each into
 * the image under the overlap policy, then has Reshape run the operations on the result. The
 * loaded pages and maps stay in TRecipeInputs, and the image's runs point into them. The values
 * come last and one by one, each computed over the image as the ones before it left it, so a later
 * CRC can cover an earlier sum. Failures carry the index of the input or value at fault, so a
 * caller can name it.
 */
#include "core/ImageRecipe.h"

#include "core/BinaryFile.h"
#include "runtime/FileSystem.h"

#include <algorithm>
#include <string>

namespace {

std::string SpanMessage(ESpanError::TFault fault, std::uint64_t first, std::uint64_t end,
                        std::uint64_t gap, int wordBits)
{
    // The end is exclusive, so the last address shown is one lower. For a value at address 0 the
    // subtraction wraps, but NothingBelow, the fault raised then, does not use span.
    const std::string span = Hex8(first) + "-" + Hex8(end - 1);
    switch (fault) {
    case ESpanError::TFault::NothingBelow:
        return "no byte below " + Hex8(end) + " to compute it over";
    case ESpanError::TFault::Gap:
        return Hex8(gap) + " in " + span + " holds no byte";
    case ESpanError::TFault::PartWord:
        break;
    }
    return "the range " + span + " must hold whole " + std::to_string(wordBits) + "-bit words";
}

// Fails a text input that cannot stand for an image: a line read past under strict, a file of
// neither format, or one whose records could none be read.
void CheckText(const TImageFile& file, std::size_t index, bool strict)
{
    if (strict && !file.SkippedLines.Empty())
        throw EInputError(index, "line read past", file.SkippedLines.KeptLines().front());
    // An empty or blank file gets past this check and stands for an empty image.
    if (file.Format == TFileFormat::None && file.HasText)
        throw EInputError(index, "no Intel HEX or S-record line found");
    // Lines read past are tolerated as long as some data record was read. A file with no data
    // records and no such lines, for instance a lone end record, passes as an empty image.
    if (file.DataRecordLines == 0 && !file.SkippedLines.Empty())
        throw EInputError(index, file.Format == TFileFormat::IntelHex
                                     ? "no Intel HEX record could be read"
                                     : "no S-record could be read");
}

// The fills in their order. A fill without a range covers the image's span as the fills before
// it left it: the span grows by each ranged fill.
void FillGaps(const std::vector<TFill>& fills, TImage& image)
{
    // With an image at 0x100-0x1FF, take the fills AA without a range, BB on 0x300-0x3FF, and CC
    // without a range. AA covers 0x100-0x1FF, BB stretches the span to 0x3FF, and CC then covers
    // 0x100-0x3FF, where it gets the hole at 0x200-0x2FF.
    std::vector<TGapFill> gapFills;
    std::optional<TGapFill> span;
    if (!image.Empty())
        span = TGapFill{image.Lowest(), image.End()};
    for (const TFill& fill : fills) {
        if (fill.Range) {
            // Last is inclusive. It is widened before the 1 is added, so that 0xFFFFFFFF gives
            // 0x100000000 and not 0.
            const TGapFill ranged{fill.Range->First, std::uint64_t{fill.Range->Last} + 1,
                                  fill.Byte};
            gapFills.push_back(ranged);
            span = span ? TGapFill{std::min(span->Start, ranged.Start),
                                   std::max(span->End, ranged.End)}
                        : ranged;
        } else if (span) {
            // On an empty image, a fill without a range that comes before every ranged one has no
            // span and is dropped.
            gapFills.push_back({span->Start, span->End, fill.Byte});
        }
    }
    image.FillGaps(gapFills);
}

void PlaceValues(const TImageRecipe& recipe, TImage& image)
{
    // One past the last input's index, so the runs of placed values can be told from those of the
    // inputs.
    const auto source = static_cast<std::uint32_t>(recipe.Inputs.size());
    for (std::size_t index = 0; index < recipe.Values.size(); ++index) {
        const TPlacedValue& placed = recipe.Values[index];
        const std::unique_ptr<TChecksum> value = MakeValue(placed);
        std::uint64_t first = 0;
        std::uint64_t end = placed.Address;
        if (placed.Range) {
            first = placed.Range->First;
            end = std::uint64_t{placed.Range->Last} + 1;
        } else if (image.Empty() || image.Lowest() >= placed.Address) {
            // The value would sit at or below the lowest byte, so its default span is empty.
            ESpanError error(ESpanError::TFault::NothingBelow, 0, end, 0,
                             static_cast<int>(value->WordSize * 8));
            error.Value = index;
            throw error;
        } else {
            first = image.Lowest();
        }
        try {
            ComputeOver(image, first, end, *value);
        } catch (ESpanError& error) {
            // ComputeOver does not know which value it works for, so the index is added here; the
            // bare throw passes on the same exception object with the index set.
            error.Value = index;
            throw;
        }
        const std::size_t size = static_cast<std::size_t>(value->Width / 8);
        std::uint8_t bytes[4];
        for (std::size_t k = 0; k < size; ++k) {
            // For the 16-bit value 0x1234, big-endian shifts by 8 then 0 and gives 12 34;
            // little-endian shifts by 0 then 8 and gives 34 12.
            const std::size_t shift = 8 * (recipe.BigEndian ? size - 1 - k : k);
            bytes[k] = static_cast<std::uint8_t>(value->Value() >> shift);
        }
        // Placing comes after computing, so a range that includes Address reads what was there
        // before. The placed bytes belong to the image from now on, and can lower the start of the
        // default span of later values.
        image.Place(placed.Address, bytes, size, source);
    }
}

} // namespace

std::unique_ptr<TChecksum> MakeValue(const TPlacedValue& value)
{
    return value.Kind == TPlacedValue::TKind::Crc ? MakeCrc(value.Model) : MakeSum(value.Model);
}

ESpanError::ESpanError(TFault fault, std::uint64_t first, std::uint64_t end, std::uint64_t gap,
                       int wordBits)
    : EImageError(SpanMessage(fault, first, end, gap, wordBits)), Fault(fault), First(first),
      End(end), Gap(gap), WordBits(wordBits)
{
}

TImage TRecipeInputs::Load(const TRecipeInput& input, std::size_t index, bool strict,
                           TRecipeListener& listener)
{
    // For standard input the path is just a name, so neither check on the file system applies.
    if (!input.Standard && FolderExists(input.Path))
        throw EInputError(index, "is a folder, not an input file");
    if (!input.Standard && !FileExists(input.Path))
        throw EInputError(index, "no such input file");
    // A deque keeps its elements in place when it grows at the end, so the references taken here,
    // and the runs of earlier images, stay valid as more inputs load.
    TMemoryMap& map = Maps.emplace_back();
    std::optional<std::uint32_t> start;
    listener.Loading(index);
    if (input.BinaryAt) {
        TMemPageList& pages = Binaries.emplace_back();
        LoadBinaryFile(input.Path, *input.BinaryAt, pages, input.Standard);
        // A raw binary has no lines to read past, so the listener gets an empty list. It names no
        // start address either, so merging it leaves the one from earlier inputs.
        listener.Loaded(index, TSkippedLines{});
        map.Write(pages);
    } else {
        TImageFile& file = Texts.emplace_back();
        if (!LoadImageFile(input.Path, file, input.Standard))
            throw EInputError(index, "no such file");
        // The check comes before Loaded, so a rejected input is announced as loading but not as
        // loaded.
        CheckText(file, index, strict);
        listener.Loaded(index, file.SkippedLines);
        map.Write(file.Pages);
        start = file.StartAddress;
    }
    TImage image(map, static_cast<std::uint32_t>(index));
    image.StartAddress = start;
    return image;
}

TImage MakeImage(const TImageRecipe& recipe, TRecipeInputs& inputs, TRecipeListener& listener)
{
    TImage image;
    // The order matters beyond the overlaps: each input that has a start address replaces the one
    // before.
    for (std::size_t index = 0; index < recipe.Inputs.size(); ++index)
        image.Merge(inputs.Load(recipe.Inputs[index], index, recipe.Strict, listener),
                    recipe.Overlap);
    Reshape(recipe, image);
    return image;
}

void Reshape(const TImageRecipe& recipe, TImage& image)
{
    if (recipe.Start || recipe.DropStart)
        image.StartAddress.reset();
    if (recipe.Offset) {
        try {
            image.Offset(*recipe.Offset);
        } catch (const EImageError& error) {
            // The same message under a narrower type, which lets a caller tell a refused offset
            // from other image errors.
            throw EOffsetError(error.Message);
        }
    }
    // No crops means keep everything, whereas cropping to an empty list would keep nothing.
    if (!recipe.Crops.empty())
        image.Crop(recipe.Crops);
    image.Exclude(recipe.Excludes);
    FillGaps(recipe.Fills, image);
    // The pad starts where the fills left the end. An empty image has its end at 0 and would be
    // padded from address 0, so it is left empty.
    if (recipe.PadTo && !image.Empty())
        image.FillGaps(image.End(), *recipe.PadTo, recipe.PadByte());
    if (recipe.Start)
        image.StartAddress = recipe.Start;
    // Last, so that the values cover the bytes of the fills and the pad.
    PlaceValues(recipe, image);
}

void ComputeOver(const TImage& image, std::uint64_t first, std::uint64_t end, TChecksum& value)
{
    const int wordBits = static_cast<int>(value.WordSize * 8);
    // ForEachBlock passes over holes silently, so they must be found first. Both checks come
    // before the first Process call, and a failed span leaves value as it was.
    if (const std::optional<std::uint64_t> gap = image.FirstGap(first, end))
        throw ESpanError(ESpanError::TFault::Gap, first, end, *gap, wordBits);
    // WordSize is in bytes: with 16-bit words, a span from 0x100 up to 0x103 holds 3 bytes and is
    // refused.
    if ((end - first) % value.WordSize != 0)
        throw ESpanError(ESpanError::TFault::PartWord, first, end, 0, wordBits);
    image.ForEachBlock(first, end, [&](const std::uint8_t* bytes, std::size_t count) {
        value.Process(bytes, count);
    });
}
