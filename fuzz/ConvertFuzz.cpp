// The image operations of convert, driven with random options over random images: merges under
// each overlap policy, an offset, crops, excludes, fills, a pad and checksums, then a write as
// Intel HEX, S-records or a binary. Each step is checked against a plain model, a map from address
// to byte, and the written file, read back, must hold the model's image.
#include "FuzzSupport.h"

#include "core/Checksum.h"
#include "core/HexFile.h"
#include "core/Image.h"
#include "core/ImageWriter.h"
#include "core/MemoryMap.h"
#include "core/S3File.h"
#include "runtime/TextFile.h"

#include <deque>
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
        Check(file.Open() && file.SkippedLines.Empty(), "the Intel HEX output loads cleanly");
        return ModelOf(file.Pages);
    }
    if (options.Format == TImageFormat::SRecord) {
        TS3File file(path);
        Check(file.Open() && file.SkippedLines.Empty(), "the S-record output loads cleanly");
        return ModelOf(file.Pages);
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TBytes bytes(data, size);
    const std::uint64_t base = Bases[bytes.Below(4)];
    const auto address = [&] { return (base + bytes.Below(0x2000)) % AddressSpaceEnd; };

    // Inputs: runs of bytes at addresses near the base, each one input, merged in order.
    const auto policy = static_cast<TOverlapPolicy>(bytes.Below(4));
    std::deque<std::vector<std::uint8_t>> storage;
    std::deque<TMemoryMap> maps;
    TImage image;
    TModel model;
    std::optional<std::uint64_t> conflict;
    const std::uint32_t inputs = 1 + bytes.Below(4);
    for (std::uint32_t input = 0; input < inputs; ++input) {
        const std::uint64_t start = address();
        std::vector<std::uint8_t>& run = storage.emplace_back(bytes.Below(300));
        for (std::uint8_t& byte : run)
            byte = static_cast<std::uint8_t>(bytes.Below(3)); // few values: overlaps agree often
        if (start + run.size() > AddressSpaceEnd)
            run.resize(static_cast<std::size_t>(AddressSpaceEnd - start));
        TMemoryMap& map = maps.emplace_back();
        map.Write(static_cast<std::uint32_t>(start), run.data(),
                  static_cast<std::uint32_t>(run.size()));
        TImage part(map, input);
        MergeModel(model, ModelOf(part), policy, conflict);
        try {
            image.Merge(part, policy);
            Check(!conflict, "a merge the model refuses fails");
        } catch (const EOverlapConflict& error) {
            Check(conflict && error.Address == *conflict, "a merge fails at the first conflict");
            return 0;
        }
        Check(ModelOf(image) == model, "the merge gives the model's image");
    }

    // Offset.
    const std::int64_t offset = static_cast<std::int32_t>(bytes.Next(4)) >> bytes.Below(32);
    const bool fits =
        model.empty() || (static_cast<std::int64_t>(model.begin()->first) + offset >= 0 &&
                          static_cast<std::int64_t>(model.rbegin()->first) + offset <
                              static_cast<std::int64_t>(AddressSpaceEnd));
    try {
        image.Offset(offset);
        Check(fits, "an offset that pushes a byte out fails");
    } catch (const EImageError&) {
        Check(!fits, "an offset that keeps every byte works");
        return 0;
    }
    TModel moved;
    for (const auto& [at, byte] : model)
        moved[static_cast<std::uint64_t>(static_cast<std::int64_t>(at) + offset)] = byte;
    model = moved;
    Check(ModelOf(image) == model, "the offset gives the model's image");

    // Crops, then excludes, then fills and a pad, near the lowest address.
    const std::uint64_t low = model.empty() ? base : model.begin()->first;
    const auto range = [&] {
        const std::uint64_t first = std::min<std::uint64_t>(low + bytes.Below(0x400), 0xFFFFFFFF);
        const std::uint64_t last = std::min<std::uint64_t>(first + bytes.Below(0x400), 0xFFFFFFFF);
        return TAddressRange{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)};
    };
    std::vector<TAddressRange> crops(bytes.Below(3));
    for (TAddressRange& crop : crops)
        crop = range();
    if (!crops.empty()) {
        image.Crop(crops);
        std::erase_if(model, [&](const auto& entry) {
            for (const TAddressRange& crop : crops)
                if (entry.first >= crop.First && entry.first <= crop.Last)
                    return false;
            return true;
        });
    }
    for (std::uint32_t k = bytes.Below(3); k > 0; --k) {
        const TAddressRange exclude = range();
        image.Exclude({exclude});
        std::erase_if(model, [&](const auto& entry) {
            return entry.first >= exclude.First && entry.first <= exclude.Last;
        });
    }
    Check(ModelOf(image) == model, "crops and excludes give the model's image");
    for (std::uint32_t k = bytes.Below(3); k > 0; --k) {
        const auto byte = static_cast<std::uint8_t>(bytes.Next(1));
        if (bytes.Below(2) == 0) {
            if (!model.empty()) {
                FillModel(model, model.begin()->first, model.rbegin()->first + 1, byte);
                image.FillGaps(image.Lowest(), image.End(), byte);
            }
        } else {
            const TAddressRange fill = range();
            FillModel(model, fill.First, std::uint64_t{fill.Last} + 1, byte);
            image.FillGaps(fill.First, std::uint64_t{fill.Last} + 1, byte);
        }
    }
    if (!model.empty() && bytes.Below(2) == 1) {
        const std::uint64_t padTo =
            std::min<std::uint64_t>(image.End() + bytes.Below(0x200), AddressSpaceEnd);
        FillModel(model, model.rbegin()->first + 1, padTo, 0xFF);
        image.FillGaps(image.End(), padTo, 0xFF);
    }
    Check(ModelOf(image) == model, "fills and the pad give the model's image");

    // A checksum over a range, placed after it when that range has no gap.
    if (!model.empty() && bytes.Below(2) == 1) {
        const TAddressRange over = range();
        const std::uint64_t end = std::uint64_t{over.Last} + 1;
        std::optional<std::uint64_t> gap;
        std::uint32_t sum = 0;
        for (std::uint64_t at = over.First; at < end; ++at) {
            const auto found = model.find(at);
            if (found == model.end()) {
                gap = at;
                break;
            }
            sum += found->second;
        }
        Check(image.FirstGap(over.First, end) == gap, "the first gap is the model's");
        if (!gap && end < AddressSpaceEnd) {
            const auto checksum = MakeSum("sum8");
            image.ForEachBlock(over.First, end, [&](const std::uint8_t* block, std::size_t count) {
                checksum->Process(block, count);
            });
            Check(checksum->Value() == (sum & 0xFF), "the sum is the model's");
            const auto value = static_cast<std::uint8_t>(checksum->Value());
            image.Place(static_cast<std::uint32_t>(end), &value, 1, inputs);
            model[end] = value;
        }
    }
    Check(ModelOf(image) == model, "the placed value gives the model's image");

    // The write, read back.
    const TImageWriteOptions options = WriteOptionsFrom(bytes);
    const std::string output = ScratchFile("out");
    TTextFile file(output);
    WriteImage(image, file, options);
    Check(ReadBack(output, options, model) == model, "the output reads back as the model");
    return 0;
}
