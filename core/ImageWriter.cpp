/*
 * Writes an image as Intel HEX, S-records or a raw binary. WriteImage first has CheckImageWritable
 * refuse what the format cannot hold, and the writers rely on that. The two record formats go
 * through ForEachSpan, which joins adjoining runs and hands their bytes over through a
 * TByteCursor, so records are cut by size and not where one run meets the next. The binary has no
 * addresses, so it writes the runs in order with the gaps between them filled in. The check and
 * the S-record writer both take the record type from ResolvedType, so they agree on it.
 */
#include "core/ImageWriter.h"

#include "core/HexRecord.h"
#include "runtime/Strings.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The bytes of runs that follow each other without a gap, taken a record at a time.
class TByteCursor {
public:
    // The runs are held by reference and must outlive the cursor.
    TByteCursor(const std::vector<TImageRun>& runs, std::size_t index)
        : Runs(runs), Index(index), At(runs[index].Start)
    {
    }
    // count bytes from the cursor on: in place when one run of bytes holds them all, else copied
    // into scratch.
    const std::uint8_t* Take(std::size_t count, std::uint8_t* scratch)
    {
        // The caller must not ask for more than is left of the span, and scratch must have room
        // for count bytes. A fill run has no bytes to point at, so it goes through scratch even
        // when it covers the whole request.
        const TImageRun& run = Runs[Index];
        if (run.Bytes && At + count <= run.End) {
            const std::uint8_t* bytes = run.Bytes + (At - run.Start);
            Advance(count);
            return bytes;
        }
        // With bytes at 0x100-0x109 and a fill from 0x10A on, taking 16 from 0x100 copies 10
        // bytes, sets 6 to the fill, and leaves the cursor at 0x110.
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
    // The count must not reach past the current run, since the next run is entered when At equals
    // End exactly. No run is empty, so one step is enough.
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

// Calls write(start, length, take) for each run of consecutive addresses, made of one or more
// runs of the image that follow each other without a gap; take hands its bytes over as
// ForEachRecord says.
template <typename TWrite> void ForEachSpan(const std::vector<TImageRun>& runs, TWrite&& write)
{
    // Runs 0-10, 10-20 and 30-40 (ends not included) make two spans, 0-20 and 30-40.
    for (std::size_t first = 0; first < runs.size();) {
        std::size_t last = first;
        while (last + 1 < runs.size() && runs[last].End == runs[last + 1].Start)
            ++last;
        TByteCursor cursor(runs, first);
        // A start address fits 32 bits, but the length stays 64-bit because a full address space
        // is 2^32 bytes long. The cursor lives for this call, so write must not keep take; each
        // call of take continues where the last one stopped.
        write(static_cast<std::uint32_t>(runs[first].Start), runs[last].End - runs[first].Start,
              [&cursor](std::size_t count, std::uint8_t* scratch) {
                  return cursor.Take(count, scratch);
              });
        first = last + 1;
    }
}

// The number of data records an S-record writer makes of the image.
std::uint64_t RecordCount(const std::vector<TImageRun>& runs, std::int32_t recordSize)
{
    std::uint64_t count = 0;
    const auto size = static_cast<std::uint64_t>(recordSize);
    for (std::size_t first = 0; first < runs.size();) {
        std::size_t last = first;
        while (last + 1 < runs.size() && runs[last].End == runs[last + 1].Start)
            ++last;
        // Rounds up for each span, since a record does not cross a gap: 33 bytes at 16 a record
        // make 3. The spans are joined as in ForEachSpan, and the two must stay alike for the
        // count to match what is written. The record size must be positive.
        count += (runs[last].End - runs[first].Start + size - 1) / size;
        first = last + 1;
    }
    return count;
}

void WriteIntelHex(const TImage& image, TTextFile& file, const TImageWriteOptions& options)
{
    THexRecordWriter writer(file, options.RecordSize, ImageHexShape);
    ForEachSpan(image.Runs(), [&](std::uint32_t start, std::uint64_t length, auto&& take) {
        writer.WriteData(start, length, take);
    });
    // Without a start address, or when it is not wanted, WriteEnd is given none.
    writer.WriteEnd(options.WriteStartAddress ? image.StartAddress : std::nullopt);
}

// The highest address an S-record must hold: the data's, and the start address when written.
std::uint64_t HighestSRecordAddress(const TImage& image, const TImageWriteOptions& options)
{
    std::uint64_t highest = image.Empty() ? 0 : image.End() - 1;
    // A missing start address counts as 0, which is also what WriteSRecords puts in the
    // termination record.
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
    // For data that ends at 0x7FFF and a start address of 0x08000000 to be written, this gives S3,
    // although the data alone would fit S1.
    return TypeFor(HighestSRecordAddress(image, options));
}

void WriteSRecords(const TImage& image, TTextFile& file, const TImageWriteOptions& options)
{
    TSRecordWriter writer(file, ResolvedType(image, options), options.RecordSize);
    // The calls follow the order of the records in the file: header, data, count, termination.
    if (options.Header)
        writer.WriteHeader(*options.Header);
    ForEachSpan(image.Runs(), [&](std::uint32_t start, std::uint64_t length, auto&& take) {
        writer.WriteData(start, length, take);
    });
    if (options.CountRecord)
        writer.WriteCount();
    // When the start address is not to be written, no termination is requested at all.
    if (options.WriteStartAddress)
        writer.WriteTermination(image.StartAddress.value_or(0));
}

// Writes count copies of byte.
void WriteRepeated(TTextFile& file, std::uint8_t byte, std::uint64_t count)
{
    constexpr std::size_t BlockSize = 64 * 1024;
    const std::string block(BlockSize, static_cast<char>(byte));
    // A block is reused, so a long gap costs little memory. The step is capped at what is left,
    // because count is unsigned and would wrap: 100000 bytes go out as 65536 and then 34464.
    for (; count > 0; count -= std::min<std::uint64_t>(count, BlockSize))
        file.WriteBytes(std::string_view(block).substr(
            0, static_cast<std::size_t>(std::min<std::uint64_t>(count, BlockSize))));
}

void WriteBinary(const TImage& image, TTextFile& file, const TImageWriteOptions& options)
{
    std::uint64_t at = options.BinaryFrom.value_or(static_cast<std::uint32_t>(image.Lowest()));
    for (const TImageRun& run : image.Runs()) {
        // The difference is unsigned, so at must not lie above the run; sorted runs and the check
        // on BinaryFrom ensure that. With BinaryFrom 0 and a first run at 0x10, 16 gap bytes come
        // first. An empty image writes nothing, even with BinaryFrom set.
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
    // This relies on the enumerators having the values of their digits: S1 gives 8 + 8 = 16 bits,
    // S2 24 and S3 32.
    const int digit = type == TSRecordType::Auto ? 3 : static_cast<int>(type);
    return "the " + std::to_string(8 + 8 * digit) + "-bit addresses of S" + std::to_string(digit) +
           " records";
}

} // namespace

void CheckImageWritable(const TImage& image, const TImageWriteOptions& options)
{
    if (options.Format == TImageFormat::SRecord) {
        const TSRecordType type = ResolvedType(image, options);
        // The comparison needs the types to be ordered by address width. Data up to 0x12345 needs
        // S2, so it is refused when S1 was asked for. A type chosen by Auto passes, being picked
        // from the same addresses.
        if (!image.Empty() && TypeFor(image.End() - 1) > type)
            throw EImageError(Hex8(image.End() - 1) + " does not fit " + TypeName(type) +
                              ": it needs " + TypeName(TypeFor(image.End() - 1)));
        // Address 0 fits every type, so getting past this condition means that StartAddress holds
        // a value and can be dereferenced below.
        if (options.WriteStartAddress && TypeFor(image.StartAddress.value_or(0)) > type)
            throw EImageError("the start address " + Hex8(*image.StartAddress) + " does not fit " +
                              TypeName(type) + ": it needs " +
                              TypeName(TypeFor(*image.StartAddress)));
        const std::uint64_t records = RecordCount(image.Runs(), options.RecordSize);
        // The number of records matters just when a count record has to state it.
        if (options.CountRecord && records > MaxSRecordCount)
            throw EImageError(std::to_string(records) +
                              " data records are more than an S6 count record holds (16777215)");
    }
    // A binary's first byte stands for BinaryFrom, so a lower address has no place in it, and the
    // gap WriteBinary computes would wrap.
    if (options.Format == TImageFormat::Binary && options.BinaryFrom && !image.Empty() &&
        image.Lowest() < *options.BinaryFrom)
        throw EImageError(Hex8(image.Lowest()) + " lies below the binary's start " +
                          Hex8(*options.BinaryFrom) + ": crop it first");
}

void WriteImage(const TImage& image, TTextFile& file, const TImageWriteOptions& options)
{
    // Done before Rewrite, so that a refused image does not touch the output file.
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
