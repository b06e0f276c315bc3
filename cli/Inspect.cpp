#include "cli/Inspect.h"

#include "cli/InputFiles.h"
#include "cli/Messages.h"
#include "core/HexFile.h"
#include "core/ImageFile.h"
#include "core/MemoryMap.h"
#include "runtime/Exception.h"
#include "runtime/Strings.h"

#include <cstdio>
#include <new>
#include <ostream>
#include <string>

namespace {

const char* FormatName(TFileFormat format)
{
    switch (format) {
    case TFileFormat::IntelHex:
        return "Intel HEX";
    case TFileFormat::SRecord:
        return "S-records";
    case TFileFormat::None:
        break;
    }
    return "none";
}

// A record type as the format writes it: "04" for Intel HEX, "S3" for S-records.
std::string RecordTypeCode(TFileFormat format, int recType)
{
    if (format == TFileFormat::SRecord)
        return {'S', static_cast<char>('0' + recType)}; // S-record types are one digit
    return IntToHex(static_cast<std::uint32_t>(recType), 2);
}

const char* RecordTypeName(TFileFormat format, int recType)
{
    static const char* const HexNames[] = {"data",
                                           "end of file",
                                           "extended segment address",
                                           "start segment address",
                                           "extended linear address",
                                           "start linear address"};
    static const char* const SRecordNames[] = {"header",
                                               "data, 16-bit address",
                                               "data, 24-bit address",
                                               "data, 32-bit address",
                                               "reserved",
                                               "count, 16-bit",
                                               "count, 24-bit",
                                               "start, 32-bit address",
                                               "start, 24-bit address",
                                               "start, 16-bit address"};
    if (format == TFileFormat::SRecord)
        return recType < 10 ? SRecordNames[recType] : "unknown";
    return recType < 6 ? HexNames[recType] : "unknown";
}

std::string Hex8(std::uint32_t value)
{
    return IntToHex(value, 8);
}

// Whether the record gives its start address as a segment and an offset (Intel HEX 03).
bool IsSegmentStart(const TStartRecord& start, TFileFormat format)
{
    return format == TFileFormat::IntelHex && start.RecType == HexStartSegmentAddressRecord;
}

// A 03 record's segment and offset as it writes them, CS:IP.
std::string SegmentOffsetText(const TStartRecord& start)
{
    return IntToHex(start.Value >> 16, 4) + ":" + IntToHex(start.Value & 0xFFFF, 4);
}

// Everything info tells about a file, whichever way it is written out.
struct TInfo {
    std::string Path;
    TFileFormat Format = TFileFormat::None;
    std::vector<std::pair<int, std::uint64_t>> Records; // type, count; types in order
    std::uint64_t DataBytes = 0;                        // as loaded, overlaps counted each time
    std::uint64_t ImageBytes = 0;                       // addresses that hold a byte
    std::vector<TAddressRange> Ranges;
    std::uint64_t OverlapBytes = 0;
    std::uint32_t FirstOverlap = 0;
    std::vector<TStartRecord> StartRecords;
    TSkippedLines SkippedLines;
};

TInfo InfoOf(const std::string& path, const TImageFile& image)
{
    TInfo info;
    info.Path = path;
    info.Format = image.Format;
    for (int type = 0; type < 256; ++type) {
        if (image.RecordCounts[static_cast<std::size_t>(type)] > 0)
            info.Records.emplace_back(type, image.RecordCounts[static_cast<std::size_t>(type)]);
    }
    for (std::int32_t index = 0; index < image.Pages.Count(); ++index)
        info.DataBytes += static_cast<std::uint64_t>(image.Pages.GetPage(index)->Used);
    TMemoryMap map;
    map.Write(image.Pages);
    info.ImageBytes = map.ByteCount();
    info.Ranges = map.Ranges();
    const std::vector<TAddressRange> overlaps = map.Overlaps();
    for (const TAddressRange& overlap : overlaps)
        info.OverlapBytes += overlap.Size();
    if (!overlaps.empty())
        info.FirstOverlap = overlaps.front().First;
    info.StartRecords = image.StartRecords;
    info.SkippedLines = image.SkippedLines;
    return info;
}

// Writes one piece of text per range, gathered into chunks: a scattered image has hundreds of
// thousands of ranges, and a write to the stream per piece of each line cost more than loading
// the file.
template <typename TFormat>
void WriteRanges(const std::vector<TAddressRange>& ranges, std::ostream& out, TFormat format)
{
    constexpr std::size_t ChunkSize = 64 * 1024;
    std::string chunk;
    for (const TAddressRange& range : ranges) {
        format(range, chunk);
        if (chunk.size() >= ChunkSize) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            chunk.clear();
        }
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
}

void WriteText(const TInfo& info, std::ostream& out)
{
    out << "file: " << Shown(info.Path) << '\n';
    out << "format: " << FormatName(info.Format) << '\n';
    for (const auto& [type, count] : info.Records)
        out << "records " << RecordTypeCode(info.Format, type) << " ("
            << RecordTypeName(info.Format, type) << "): " << count << '\n';
    out << "data bytes: " << info.DataBytes << '\n';
    out << "image bytes: " << info.ImageBytes << '\n';
    out << "ranges: " << info.Ranges.size() << '\n';
    WriteRanges(info.Ranges, out, [](const TAddressRange& range, std::string& text) {
        text.append("range: ").append(Hex8(range.First)).append(1, '-').append(Hex8(range.Last));
        text.append(" (").append(std::to_string(range.Size())).append(" bytes)\n");
    });
    if (info.OverlapBytes == 0)
        out << "overlaps: none\n";
    else
        out << "overlaps: " << info.OverlapBytes << " bytes written more than once, first at "
            << Hex8(info.FirstOverlap) << '\n';
    for (const TStartRecord& start : info.StartRecords) {
        out << "start address: " << Hex8(start.Address) << " (record "
            << RecordTypeCode(info.Format, start.RecType);
        if (IsSegmentStart(start, info.Format))
            out << ", " << SegmentOffsetText(start);
        out << ")\n";
    }
    out << "lines read past: " << info.SkippedLines.Count() << '\n';
    for (const TSkippedLine& skipped : info.SkippedLines.KeptLines())
        out << DescribeSkippedLine(info.Path, skipped) << '\n';
    const std::int64_t unlisted =
        info.SkippedLines.Count() - static_cast<std::int64_t>(info.SkippedLines.KeptLines().size());
    if (unlisted > 0)
        out << "lines read past, not listed: " << unlisted << '\n';
}

// text as a JSON string, quotes included.
std::string JsonString(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

// The facts of WriteText, with the same names where they fit, as one JSON object on one line.
void WriteJson(const TInfo& info, std::ostream& out)
{
    out << "{\"file\":" << JsonString(info.Path) << ",\"format\":"
        << (info.Format == TFileFormat::None ? "null" : JsonString(FormatName(info.Format)))
        << ",\"records\":{";
    const char* separator = "";
    for (const auto& [type, count] : info.Records) {
        out << separator << JsonString(RecordTypeCode(info.Format, type)) << ':' << count;
        separator = ",";
    }
    out << "},\"data_bytes\":" << info.DataBytes << ",\"image_bytes\":" << info.ImageBytes
        << ",\"ranges\":[";
    separator = "";
    WriteRanges(info.Ranges, out, [&separator](const TAddressRange& range, std::string& text) {
        text.append(separator).append("{\"first\":").append(JsonString(Hex8(range.First)));
        text.append(",\"last\":").append(JsonString(Hex8(range.Last)));
        text.append(",\"bytes\":").append(std::to_string(range.Size())).append(1, '}');
        separator = ",";
    });
    out << "],\"overlaps\":";
    if (info.OverlapBytes == 0)
        out << "null";
    else
        out << "{\"bytes\":" << info.OverlapBytes
            << ",\"first\":" << JsonString(Hex8(info.FirstOverlap)) << '}';
    out << ",\"start_addresses\":[";
    separator = "";
    for (const TStartRecord& start : info.StartRecords) {
        out << separator << "{\"record\":" << JsonString(RecordTypeCode(info.Format, start.RecType))
            << ",\"address\":" << JsonString(Hex8(start.Address));
        if (IsSegmentStart(start, info.Format))
            out << ",\"segment_offset\":" << JsonString(SegmentOffsetText(start));
        out << '}';
        separator = ",";
    }
    out << "],\"start_address\":"
        << (info.StartRecords.empty() ? "null" : JsonString(Hex8(info.StartRecords.back().Address)))
        << ",\"lines_read_past\":{\"count\":" << info.SkippedLines.Count() << ",\"lines\":[";
    separator = "";
    for (const TSkippedLine& skipped : info.SkippedLines.KeptLines()) {
        out << separator << "{\"line\":" << skipped.Line
            << ",\"reason\":" << JsonString(skipped.Reason) << '}';
        separator = ",";
    }
    out << "]}}\n";
}

std::string ByteCountText(std::uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string ByteText(const std::optional<std::uint8_t>& byte)
{
    return IntToHex(*byte, 2);
}

} // namespace

int ShowInfo(const std::string& path, bool json, bool strict, std::ostream& out, std::ostream& err)
{
    const TInput input(path);
    TImageFile image;
    int status = ExitDone;
    if (!LoadInput(input, image, strict, err, ExitFailed, status))
        return status;
    const TInfo info = InfoOf(input.Name, image);
    if (json)
        WriteJson(info, out);
    else
        WriteText(info, out);
    return FinishOutput(out, err, ExitDone, ExitFailed);
}

// "start address: A has 0001F000, B has none"
std::string StartDifferenceText(const std::optional<std::uint32_t> (&starts)[2])
{
    const auto text = [](const std::optional<std::uint32_t>& start) {
        return start ? Hex8(*start) : std::string("none");
    };
    return "start address: A has " + text(starts[0]) + ", B has " + text(starts[1]) + '\n';
}

int CompareFiles(const std::string& pathA, const std::string& pathB, bool strict, bool withStart,
                 std::ostream& out, std::ostream& err)
{
    const TInput inputs[2] = {TInput(pathA), TInput(pathB)};
    TImageFile images[2]; // the maps refer to their pages
    TMemoryMap maps[2];
    for (int side = 0; side < 2; ++side) {
        TImageFile& image = images[side];
        int status = ExitUsage;
        if (!LoadInput(inputs[side], image, strict, err, ExitUsage, status))
            return status;
        if (image.Format == TFileFormat::None && image.HasText)
            return Fail(err, Shown(inputs[side].Name) + ": no Intel HEX or S-record line found",
                        ExitUsage);
        WriteSkippedLineWarnings(err, inputs[side].Name, image.SkippedLines);
        maps[side].Write(image.Pages);
    }
    const std::optional<std::uint32_t> starts[2] = {images[0].StartAddress, images[1].StartAddress};
    // A start of 0 and none are one start: an S-record file always ends with a termination
    // record, which says 0 when there is no start, and a start of 0 goes unwritten in Intel HEX.
    const bool startsDiffer = withStart && starts[0].value_or(0) != starts[1].value_or(0);
    const std::optional<TMapDifference> difference = maps[0].Compare(maps[1]);
    if (!difference && !startsDiffer) {
        out << "equal: " << ByteCountText(maps[0].ByteCount()) << '\n';
        return FinishOutput(out, err, ExitDone, ExitUsage);
    }
    if (!difference) {
        out << "different: start address\n" << StartDifferenceText(starts);
        return FinishOutput(out, err, ExitFailed, ExitUsage);
    }
    out << "different: " << ByteCountText(difference->Count) << '\n';
    out << "first difference at " << Hex8(difference->Address) << ": ";
    if (!difference->InB)
        out << "only in A (" << ByteText(difference->InA) << ")\n";
    else if (!difference->InA)
        out << "only in B (" << ByteText(difference->InB) << ")\n";
    else
        out << "A has " << ByteText(difference->InA) << ", B has " << ByteText(difference->InB)
            << '\n';
    if (startsDiffer)
        out << StartDifferenceText(starts);
    return FinishOutput(out, err, ExitFailed, ExitUsage);
}
