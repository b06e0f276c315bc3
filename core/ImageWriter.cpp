#include "core/ImageWriter.h"

#include "core/HexFile.h"
#include "runtime/HexCodec.h"
#include "runtime/Strings.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr std::uint64_t HexSegmentSize = 0x10000;
// Room for the longest line of either format: a type, count, address of 4 bytes, 255 data bytes
// and checksum.
constexpr std::size_t MaxLineLength = 2 + 2 + 8 + 2 * 255 + 2;
constexpr std::uint64_t MaxS6Count = 0xFFFFFF;

// The bytes of runs that follow each other without a gap, taken a record at a time.
class TByteCursor {
public:
    TByteCursor(const std::vector<TImageRun>& runs, std::size_t index)
        : Runs(runs), Index(index), At(runs[index].Start)
    {
    }
    // count bytes from the cursor on: in place when one run of bytes holds them all, else copied
    // into scratch.
    const std::uint8_t* Take(std::size_t count, std::uint8_t* scratch)
    {
        const TImageRun& run = Runs[Index];
        if (run.Bytes && At + count <= run.End) {
            const std::uint8_t* bytes = run.Bytes + (At - run.Start);
            Advance(count);
            return bytes;
        }
        for (std::size_t done = 0; done < count;) {
            const TImageRun& part = Runs[Index];
            const auto taken =
                static_cast<std::size_t>(std::min<std::uint64_t>(count - done, part.End - At));
            if (part.Bytes)
                std::memcpy(scratch + done, part.Bytes + (At - part.Start), taken);
            else
                std::memset(scratch + done, part.Fill, taken);
            done += taken;
            Advance(taken);
        }
        return scratch;
    }

private:
    void Advance(std::size_t count)
    {
        At += count;
        if (At == Runs[Index].End && Index + 1 < Runs.size())
            At = Runs[++Index].Start;
    }

    const std::vector<TImageRun>& Runs;
    std::size_t Index;
    std::uint64_t At;
};

// Calls record(address, bytes, count) for each record of at most recordSize bytes, each run of
// consecutive addresses cut from its start; with cutAt64K, a record that would cross a 64 KiB
// boundary ends there and the next starts at it.
template <typename TRecordHandler>
void ForEachRecord(const std::vector<TImageRun>& runs, std::int32_t recordSize, bool cutAt64K,
                   TRecordHandler&& record)
{
    std::uint8_t scratch[256];
    for (std::size_t first = 0; first < runs.size();) {
        std::size_t last = first;
        while (last + 1 < runs.size() && runs[last].End == runs[last + 1].Start)
            ++last;
        const std::uint64_t end = runs[last].End;
        TByteCursor cursor(runs, first);
        for (std::uint64_t at = runs[first].Start; at < end;) {
            std::uint64_t count =
                std::min<std::uint64_t>(static_cast<std::uint64_t>(recordSize), end - at);
            if (cutAt64K)
                count = std::min(count, HexSegmentSize - at % HexSegmentSize);
            const auto size = static_cast<std::size_t>(count);
            record(static_cast<std::uint32_t>(at), cursor.Take(size, scratch), size);
            at += count;
        }
        first = last + 1;
    }
}

// The number of records ForEachRecord makes without the 64 KiB cut.
std::uint64_t RecordCount(const std::vector<TImageRun>& runs, std::int32_t recordSize)
{
    std::uint64_t count = 0;
    const auto size = static_cast<std::uint64_t>(recordSize);
    for (std::size_t first = 0; first < runs.size();) {
        std::size_t last = first;
        while (last + 1 < runs.size() && runs[last].End == runs[last + 1].Start)
            ++last;
        count += (runs[last].End - runs[first].Start + size - 1) / size;
        first = last + 1;
    }
    return count;
}

// ":", count, 16-bit offset, type, data, checksum.
char* FormatHexRecord(char* out, std::int32_t type, std::uint32_t offset, const std::uint8_t* data,
                      std::size_t count)
{
    *out++ = ':';
    out = FormatHex(out, static_cast<std::uint32_t>(count), 2);
    out = FormatHex(out, offset, 4);
    out = FormatHex(out, static_cast<std::uint32_t>(type), 2);
    out = FormatHexBytes(out, data, count);
    const std::uint32_t sum = static_cast<std::uint32_t>(count) + (offset >> 8) + (offset & 0xFF) +
                              static_cast<std::uint32_t>(type) + SumBytes(data, count);
    return FormatHex(out, (0u - sum) & 0xFF, 2);
}

// "S", type, count, address of addressBytes bytes, data, checksum.
char* FormatSRecord(char* out, std::int32_t type, std::uint32_t address, int addressBytes,
                    const std::uint8_t* data, std::size_t count)
{
    *out++ = 'S';
    *out++ = static_cast<char>('0' + type);
    const auto countField =
        static_cast<std::uint32_t>(addressBytes + 1) + static_cast<std::uint32_t>(count);
    out = FormatHex(out, countField, 2);
    out = FormatHex(out, address, 2 * addressBytes);
    out = FormatHexBytes(out, data, count);
    std::uint32_t sum = countField + SumBytes(data, count);
    for (int k = 0; k < addressBytes; ++k)
        sum += (address >> (8 * k)) & 0xFF;
    return FormatHex(out, ~sum & 0xFF, 2);
}

class TRecordWriter {
public:
    explicit TRecordWriter(TTextFile& file) : File(file) {}
    void Hex(std::int32_t type, std::uint32_t offset, const std::uint8_t* data, std::size_t count)
    {
        File.EndLn(FormatHexRecord(File.LineSpace(MaxLineLength), type, offset, data, count));
    }
    void SRecord(std::int32_t type, std::uint32_t address, int addressBytes,
                 const std::uint8_t* data, std::size_t count)
    {
        File.EndLn(
            FormatSRecord(File.LineSpace(MaxLineLength), type, address, addressBytes, data, count));
    }

private:
    TTextFile& File;
};

void WriteIntelHex(const TImage& image, TTextFile& file, const TImageWriteOptions& options)
{
    TRecordWriter writer(file);
    std::uint32_t upper = 0;
    ForEachRecord(image.Runs(), options.RecordSize, true,
                  [&](std::uint32_t address, const std::uint8_t* data, std::size_t count) {
                      if (address >> 16 != upper) {
                          upper = address >> 16;
                          const std::uint8_t extension[2] = {static_cast<std::uint8_t>(upper >> 8),
                                                             static_cast<std::uint8_t>(upper)};
                          writer.Hex(HexExtendedLinearAddressRecord, 0, extension, 2);
                      }
                      writer.Hex(HexDataRecord, address & 0xFFFF, data, count);
                  });
    if (options.WriteStartAddress && image.StartAddress.value_or(0) != 0) {
        const std::uint32_t start = *image.StartAddress;
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(start >> 24), static_cast<std::uint8_t>(start >> 16),
            static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start)};
        writer.Hex(HexStartLinearAddressRecord, 0, bytes, 4);
    }
    writer.Hex(HexEndOfFileRecord, 0, nullptr, 0);
}

// The highest address an S-record must hold: the data's, and the start address when written.
std::uint64_t HighestSRecordAddress(const TImage& image, const TImageWriteOptions& options)
{
    std::uint64_t highest = image.Empty() ? 0 : image.End() - 1;
    if (options.WriteStartAddress)
        highest = std::max<std::uint64_t>(highest, image.StartAddress.value_or(0));
    return highest;
}

TSRecordType TypeFor(std::uint64_t highest)
{
    if (highest <= 0xFFFF)
        return TSRecordType::S1;
    return highest <= 0xFFFFFF ? TSRecordType::S2 : TSRecordType::S3;
}

TSRecordType ResolvedType(const TImage& image, const TImageWriteOptions& options)
{
    if (options.SRecordType != TSRecordType::Auto)
        return options.SRecordType;
    return TypeFor(HighestSRecordAddress(image, options));
}

void WriteSRecords(const TImage& image, TTextFile& file, const TImageWriteOptions& options)
{
    TRecordWriter writer(file);
    const auto type = static_cast<std::int32_t>(ResolvedType(image, options));
    const int addressBytes = type + 1;
    if (options.Header)
        writer.SRecord(0, 0, 2, reinterpret_cast<const std::uint8_t*>(options.Header->data()),
                       options.Header->size());
    std::uint64_t records = 0;
    ForEachRecord(image.Runs(), options.RecordSize, false,
                  [&](std::uint32_t address, const std::uint8_t* data, std::size_t count) {
                      writer.SRecord(type, address, addressBytes, data, count);
                      ++records;
                  });
    if (options.CountRecord) {
        const bool s5 = records <= 0xFFFF;
        writer.SRecord(s5 ? 5 : 6, static_cast<std::uint32_t>(records), s5 ? 2 : 3, nullptr, 0);
    }
    if (options.WriteStartAddress)
        writer.SRecord(10 - type, image.StartAddress.value_or(0), addressBytes, nullptr, 0);
}

// Writes count copies of byte.
void WriteRepeated(TTextFile& file, std::uint8_t byte, std::uint64_t count)
{
    constexpr std::size_t BlockSize = 64 * 1024;
    const std::string block(BlockSize, static_cast<char>(byte));
    for (; count > 0; count -= std::min<std::uint64_t>(count, BlockSize))
        file.WriteBytes(std::string_view(block).substr(
            0, static_cast<std::size_t>(std::min<std::uint64_t>(count, BlockSize))));
}

void WriteBinary(const TImage& image, TTextFile& file, const TImageWriteOptions& options)
{
    std::uint64_t at = options.BinaryFrom.value_or(static_cast<std::uint32_t>(image.Lowest()));
    for (const TImageRun& run : image.Runs()) {
        WriteRepeated(file, options.GapFill, run.Start - at);
        if (run.Bytes)
            file.WriteBytes(std::string_view(reinterpret_cast<const char*>(run.Bytes),
                                             static_cast<std::size_t>(run.End - run.Start)));
        else
            WriteRepeated(file, run.Fill, run.End - run.Start);
        at = run.End;
    }
}

// "the 16-bit addresses of S1 records", "... 24-bit ... S2 ...", "... 32-bit ... S3 ...".
std::string TypeName(TSRecordType type)
{
    const int digit = type == TSRecordType::Auto ? 3 : static_cast<int>(type);
    return "the " + std::to_string(8 + 8 * digit) + "-bit addresses of S" + std::to_string(digit) +
           " records";
}

} // namespace

std::int32_t MaxSRecordSize(TSRecordType type)
{
    const int addressBytes = type == TSRecordType::Auto ? 4 : static_cast<int>(type) + 1;
    return 255 - addressBytes - 1;
}

void CheckImageWritable(const TImage& image, const TImageWriteOptions& options)
{
    if (options.Format == TImageFormat::SRecord) {
        const TSRecordType type = ResolvedType(image, options);
        if (!image.Empty() && TypeFor(image.End() - 1) > type)
            throw EImageError(Hex8(image.End() - 1) + " does not fit " + TypeName(type) +
                              ": it needs " + TypeName(TypeFor(image.End() - 1)));
        if (options.WriteStartAddress && TypeFor(image.StartAddress.value_or(0)) > type)
            throw EImageError("the start address " + Hex8(*image.StartAddress) + " does not fit " +
                              TypeName(type) + ": it needs " +
                              TypeName(TypeFor(*image.StartAddress)));
        const std::uint64_t records = RecordCount(image.Runs(), options.RecordSize);
        if (options.CountRecord && records > MaxS6Count)
            throw EImageError(std::to_string(records) +
                              " data records are more than an S6 count record holds (16777215)");
    }
    if (options.Format == TImageFormat::Binary && options.BinaryFrom && !image.Empty() &&
        image.Lowest() < *options.BinaryFrom)
        throw EImageError(Hex8(image.Lowest()) + " lies below the binary's start " +
                          Hex8(*options.BinaryFrom) + ": crop it first");
}

void WriteImage(const TImage& image, TTextFile& file, const TImageWriteOptions& options)
{
    CheckImageWritable(image, options);
    file.Rewrite();
    switch (options.Format) {
    case TImageFormat::IntelHex:
        WriteIntelHex(image, file, options);
        break;
    case TImageFormat::SRecord:
        WriteSRecords(image, file, options);
        break;
    case TImageFormat::Binary:
        WriteBinary(image, file, options);
        break;
    }
    file.Close();
}
