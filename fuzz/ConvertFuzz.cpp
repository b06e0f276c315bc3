// The image recipe of convert, driven with random requests over random inputs: binaries merged
// under each overlap policy, an offset, crops, excludes, fills, a pad and a checksum, then a write
// as Intel HEX, S-records or a binary. A plain model, a map from address to byte, follows each
// step of the request: the recipe must give the model's image or fail where the model does, and
// the written file, read back, must hold the model's image.
#include "FuzzSupport.h"

#include "core/Checksum.h"
#include "core/HexFile.h"
#include "core/Image.h"
#include "core/ImageRecipe.h"
#include "core/ImageWriter.h"
#include "core/MemoryMap.h"
#include "core/S3File.h"
#include "runtime/TextFile.h"

#include <map>
#include <optional>

namespace {

using TModel = std::map<std::uint64_t, std::uint8_t>;

// Takes numbers from the fuzzer's bytes; zeros once they run out.
class TBytes {
public:
    TBytes(const std::uint8_t* data, std::size_t size) : Data(data), Size(size) {}
    std::uint32_t Next(int bytes)
    {
        std::uint32_t value = 0;
        for (int k = 0; k < bytes; ++k)
            value = value << 8 | (At < Size ? Data[At++] : 0);
        return value;
    }
    std::uint32_t Below(std::uint32_t limit) { return Next(2) % limit; }

private:
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t At = 0;
};

// Addresses lie near one of a few bases, so that ranges and fills stay small but reach both
// ends of the address space and 64 KiB boundaries.
constexpr std::uint64_t Bases[] = {0, 0xFFF0, 0x08000000, 0xFFFFF000};

TModel ModelOf(const TImage& image)
{
    TModel model;
    for (const TImageRun& run : image.Runs())
        for (std::uint64_t address = run.Start; address < run.End; ++address)
            model[address] = run.At(address);
    return model;
}

TModel ModelOf(const TMemPageList& pages)
{
    TModel model;
    for (std::int32_t index = 0; index < pages.Count(); ++index) {
        const TMemPage& page = *pages.GetPage(index);
        for (std::int32_t k = 0; k < page.Used; ++k)
            model[std::uint64_t{page.Address} + static_cast<std::uint32_t>(k)] = page.Data[k];
    }
    return model;
}

void MergeModel(TModel& model, const TModel& input, TOverlapPolicy policy,
                std::optional<std::uint64_t>& conflict)
{
    for (const auto& [address, byte] : input) {
        const auto found = model.find(address);
        const bool clash = found != model.end() &&
                           (policy == TOverlapPolicy::Error ||
                            (policy == TOverlapPolicy::Identical && found->second != byte));
        if (clash && !conflict)
            conflict = address;
    }
    if (conflict)
        return;
    for (const auto& [address, byte] : input) {
        if (policy != TOverlapPolicy::First || !model.count(address))
            model[address] = byte;
    }
}

void FillModel(TModel& model, std::uint64_t start, std::uint64_t end, std::uint8_t byte)
{
    for (std::uint64_t address = start; address < end; ++address)
        model.emplace(address, byte);
}

TImageWriteOptions WriteOptionsFrom(TBytes& bytes)
{
    TImageWriteOptions options;
    options.Format = static_cast<TImageFormat>(bytes.Below(3));
    options.SRecordType = TSRecordType::Auto;
    options.RecordSize = static_cast<std::int32_t>(1 + bytes.Below(250));
    options.CountRecord = bytes.Below(2) == 1;
    options.Header = bytes.Below(2) == 1 ? std::optional<std::string>("fuzz") : std::nullopt;
    options.GapFill = static_cast<std::uint8_t>(bytes.Next(1));
    return options;
}

// Reads back what WriteImage wrote.
TModel ReadBack(const std::string& path, const TImageWriteOptions& options, const TModel& model)
{
    if (options.Format == TImageFormat::IntelHex) {
        THexFile file(path);
        Check(file.Open() && file.Report().SkippedLines.Empty(),
              "the Intel HEX output loads cleanly");
        return ModelOf(file.Pages());
    }
    if (options.Format == TImageFormat::SRecord) {
        TS3File file(path);
        Check(file.Open() && file.Report().SkippedLines.Empty(),
              "the S-record output loads cleanly");
        return ModelOf(file.Pages());
    }
    const std::string bytes = ReadWholeFile(path);
    TModel back;
    if (model.empty()) {
        Check(bytes.empty(), "an empty image is an empty binary");
        return back;
    }
    const std::uint64_t first = model.begin()->first;
    Check(bytes.size() == model.rbegin()->first - first + 1, "the binary spans the image");
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        const auto found = model.find(first + k);
        const std::uint8_t expected = found == model.end() ? options.GapFill : found->second;
        Check(static_cast<std::uint8_t>(bytes[k]) == expected, "each binary byte is right");
    }
    return model;
}

// How the recipe must end, by the model.
enum class TExpected { Image, Conflict, OffsetOut, Gap };

// Hears nothing: binaries read past no line.
class TQuietListener : public TRecipeListener {
public:
    void Loading(std::size_t) override {}
    void Loaded(std::size_t, const TSkippedLines&) override {}
};

// Fills recipe from bytes, step by step in the recipe's order, and follows each step on model.
// Stops at the first step the model says must fail, with the failing address in at.
TExpected BuildRecipe(TBytes& bytes, TImageRecipe& recipe, TModel& model, std::uint64_t& at)
{
    const std::uint64_t base = Bases[bytes.Below(4)];
    const auto address = [&] { return (base + bytes.Below(0x2000)) % AddressSpaceEnd; };

    // Inputs: binaries at addresses near the base, merged in order.
    recipe.Overlap = static_cast<TOverlapPolicy>(bytes.Below(4));
    const std::uint32_t inputs = 1 + bytes.Below(4);
    for (std::uint32_t input = 0; input < inputs; ++input) {
        const std::uint64_t start = address();
        std::string run(bytes.Below(300), '\0');
        for (char& byte : run)
            byte = static_cast<char>(bytes.Below(3)); // few values: overlaps agree often
        if (start + run.size() > AddressSpaceEnd)
            run.resize(static_cast<std::size_t>(AddressSpaceEnd - start));
        const std::string path = ScratchFile("in" + std::to_string(input));
        WriteWholeFile(path, run);
        recipe.Inputs.push_back({path, false, static_cast<std::uint32_t>(start)});
        TModel part;
        for (std::size_t k = 0; k < run.size(); ++k)
            part[start + k] = static_cast<std::uint8_t>(run[k]);
        std::optional<std::uint64_t> conflict;
        MergeModel(model, part, recipe.Overlap, conflict);
        if (conflict) {
            at = *conflict;
            return TExpected::Conflict;
        }
    }

    // Offset.
    const std::int64_t offset = static_cast<std::int32_t>(bytes.Next(4)) >> bytes.Below(32);
    recipe.Offset = offset;
    if (!model.empty() && (static_cast<std::int64_t>(model.begin()->first) + offset < 0 ||
                           static_cast<std::int64_t>(model.rbegin()->first) + offset >=
                               static_cast<std::int64_t>(AddressSpaceEnd)))
        return TExpected::OffsetOut;
    TModel moved;
    for (const auto& [address, byte] : model)
        moved[static_cast<std::uint64_t>(static_cast<std::int64_t>(address) + offset)] = byte;
    model = moved;

    // Crops, then excludes, then fills and a pad, near the lowest address.
    const std::uint64_t low = model.empty() ? base : model.begin()->first;
    const auto range = [&] {
        const std::uint64_t first = std::min<std::uint64_t>(low + bytes.Below(0x400), 0xFFFFFFFF);
        const std::uint64_t last = std::min<std::uint64_t>(first + bytes.Below(0x400), 0xFFFFFFFF);
        return TAddressRange{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)};
    };
    recipe.Crops.resize(bytes.Below(3));
    for (TAddressRange& crop : recipe.Crops)
        crop = range();
    if (!recipe.Crops.empty()) {
        std::erase_if(model, [&](const auto& entry) {
            for (const TAddressRange& crop : recipe.Crops)
                if (entry.first >= crop.First && entry.first <= crop.Last)
                    return false;
            return true;
        });
    }
    for (std::uint32_t k = bytes.Below(3); k > 0; --k) {
        const TAddressRange exclude = recipe.Excludes.emplace_back(range());
        std::erase_if(model, [&](const auto& entry) {
            return entry.first >= exclude.First && entry.first <= exclude.Last;
        });
    }
    for (std::uint32_t k = bytes.Below(3); k > 0; --k) {
        TFill& fill = recipe.Fills.emplace_back();
        fill.Byte = static_cast<std::uint8_t>(bytes.Next(1));
        if (bytes.Below(2) == 0) {
            if (!model.empty())
                FillModel(model, model.begin()->first, model.rbegin()->first + 1, fill.Byte);
        } else {
            fill.Range = range();
            FillModel(model, fill.Range->First, std::uint64_t{fill.Range->Last} + 1, fill.Byte);
        }
    }
    if (!model.empty() && bytes.Below(2) == 1) {
        recipe.PadTo = std::min<std::uint64_t>(model.rbegin()->first + 1 + bytes.Below(0x200),
                                               AddressSpaceEnd);
        FillModel(model, model.rbegin()->first + 1, *recipe.PadTo, recipe.PadByte());
    }

    // A checksum over a range, placed after it.
    if (!model.empty() && bytes.Below(2) == 1) {
        const TAddressRange over = range();
        const std::uint64_t end = std::uint64_t{over.Last} + 1;
        if (end < AddressSpaceEnd) {
            recipe.Values.push_back(
                {TPlacedValue::TKind::Sum, "sum8", static_cast<std::uint32_t>(end), over});
            std::uint32_t sum = 0;
            for (std::uint64_t address = over.First; address < end; ++address) {
                const auto found = model.find(address);
                if (found == model.end()) {
                    at = address;
                    return TExpected::Gap;
                }
                sum += found->second;
            }
            model[end] = static_cast<std::uint8_t>(sum);
        }
    }
    return TExpected::Image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TBytes bytes(data, size);
    TImageRecipe recipe;
    TModel model;
    std::uint64_t at = 0;
    const TExpected expected = BuildRecipe(bytes, recipe, model, at);
    TRecipeInputs inputs;
    TQuietListener listener;
    TImage image;
    try {
        image = MakeImage(recipe, inputs, listener);
        Check(expected == TExpected::Image, "a recipe the model refuses fails");
    } catch (const EOverlapConflict& error) {
        Check(expected == TExpected::Conflict && error.Address == at,
              "a merge fails at the model's first conflict");
        return 0;
    } catch (const EOffsetError&) {
        Check(expected == TExpected::OffsetOut, "an offset fails when it pushes a byte out");
        return 0;
    } catch (const ESpanError& error) {
        Check(expected == TExpected::Gap && error.Fault == ESpanError::TFault::Gap &&
                  error.Gap == at,
              "a checksum fails at the model's first gap");
        return 0;
    }
    Check(ModelOf(image) == model, "the recipe gives the model's image");

    // The write, read back.
    const TImageWriteOptions options = WriteOptionsFrom(bytes);
    const std::string output = ScratchFile("out");
    TTextFile file(output);
    WriteImage(image, file, options);
    Check(ReadBack(output, options, model) == model, "the output reads back as the model");
    return 0;
}
