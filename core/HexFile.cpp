#include "core/HexFile.h"

#include "core/RecordChunks.h"
#include "runtime/HexCodec.h"
#include "runtime/Strings.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

bool IsAddressRecord(std::int32_t recType)
{
    return recType == HexExtendedSegmentAddressRecord || recType == HexExtendedLinearAddressRecord;
}

bool IsStartAddressRecord(std::int32_t recType)
{
    return recType == HexStartSegmentAddressRecord || recType == HexStartLinearAddressRecord;
}

// The address extension an address record of at least two data bytes sets: a segment base times
// 16, or the upper 16 address bits.
std::uint32_t AddressExtension(std::int32_t recType, const std::uint8_t* data)
{
    const std::uint32_t value = data[0] * 256u + data[1];
    return recType == HexExtendedSegmentAddressRecord ? value << 4 : value << 16;
}

bool IsStartRecord(const THexRec& record)
{
    return IsStartAddressRecord(record.RecType) && record.Count == 4;
}

// The records a load takes: data, end of file, address records of two data bytes or more, and
// start address records (those of four data bytes give the start address; the others are read
// past without a word).
bool IsUsedRecord(const THexRec& record)
{
    if (IsAddressRecord(record.RecType))
        return record.Count >= 2;
    return record.RecType == HexDataRecord || record.RecType == HexEndOfFileRecord ||
           IsStartAddressRecord(record.RecType);
}

// The records a micro:bit universal hex adds: block start and end, padding, and the data of the
// images for other boards.
bool IsUniversalHexRecord(std::int32_t recType)
{
    return recType >= 0x0A && recType <= 0x0D;
}

std::uint32_t BigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

// The linear address a start record of four data bytes gives: a 03 record holds a segment and an
// offset, which give segment * 16 + offset, as the processor and objcopy take them.
std::uint32_t LinearStartAddress(const THexRec& record)
{
    if (record.RecType == HexStartSegmentAddressRecord)
        return (record.Data[0] * 256u + record.Data[1]) * 16 + record.Data[2] * 256u +
               record.Data[3];
    return BigEndian32(record.Data);
}

// Writes the record's line at out, which has room for THexFile::MaxLineLength characters;
// answers the end of the line.
char* FormatLineAt(const THexRec& record, char* out)
{
    *out++ = ':';
    out = FormatHex(out, static_cast<std::uint32_t>(record.GetLengthField()), 2);
    out = FormatHex(out, record.Address, 4);
    out = FormatHex(out, static_cast<std::uint32_t>(record.RecType), 2);
    if (record.Count > 0)
        out = FormatHexBytes(out, record.Data, static_cast<std::size_t>(record.Count));
    return FormatHex(out, static_cast<std::uint32_t>(record.GetCheckSum()), 2);
}

} // namespace

bool THexRec::Parse(const std::string& line)
{
    return Parse(std::string_view(line));
}

// Reads the digits once, without upper-casing a copy and scanning it pair by pair: the result and
// the fields are the same, and this runs for every line of a HEX input. The data bytes are decoded
// straight into Data; a rejected line may have overwritten some of them.
bool THexRec::Parse(std::string_view line)
{
    if (line.size() < 11 || line[0] != ':')
        return false;
    const char* digits = line.data() + 1;
    const std::size_t digitCount = line.size() - 1;
    // count, load offset (2 bytes) and type
    std::uint8_t head[4];
    const std::int32_t headSum = DecodeHexPairs(digits, 4, head);
    if (headSum < 0)
        return false;
    const std::size_t count = head[0];
    const std::size_t recordDigits = 2 * (4 + count + 1); // with the checksum
    if (recordDigits > digitCount)
        return false;
    const std::int32_t dataSum = DecodeHexPairs(digits + 8, count, Data);
    const int checkHigh = HexDigitValue(digits[recordDigits - 2]);
    const int checkLow = HexDigitValue(digits[recordDigits - 1]);
    if (dataSum < 0 || checkHigh < 0 || checkLow < 0)
        return false;
    if (recordDigits < digitCount &&
        !AllHexDigits(digits + recordDigits, digitCount - recordDigits))
        return false;
    Count = static_cast<std::int32_t>(count);
    Address = head[1] * 256u + head[2];
    RecType = head[3];
    Position = static_cast<std::int32_t>(recordDigits) + 1;
    return ((headSum + dataSum + checkHigh * 16 + checkLow) & 0xFF) == 0;
}

std::int32_t THexRec::GetLengthField() const
{
    switch (RecType) {
    case HexDataRecord:
        return Count;
    case HexExtendedLinearAddressRecord:
        return 2;
    case HexStartLinearAddressRecord:
        return 4;
    default:
        return 0;
    }
}

std::int32_t THexRec::GetCheckSum() const
{
    std::uint32_t sum =
        static_cast<std::uint32_t>(Count + RecType) + (Address & 0xFF) + ((Address >> 8) & 0xFF);
    if (Count > 0)
        sum += SumBytes(Data, static_cast<std::size_t>(Count));
    return static_cast<std::int32_t>((256 - sum % 256) % 256);
}

THexFile::THexFile(std::string fileName) : Core(std::move(fileName), HexLineSkipReason) {}

bool THexFile::Open()
{
    return Core.Open([this] { Load(); });
}

// Address records of fewer than two data bytes are passed over like a rejected line: their
// extension would come from bytes an earlier line left in the record.
//
// Besides the lines read past, the load reports what would otherwise go unseen: characters after
// a record's checksum (a record whose count byte was damaged can still sum right), the lines after
// the end-of-file record (files joined with cat), and a missing end-of-file record (a file cut
// short). The records of a micro:bit universal hex (types 0A to 0D) make one report, not one for
// each line.
void THexFile::Load()
{
    TPageAssembler assembler(Core.Pages, Core.PageSize);
    Core.StartLoad(assembler);
    THexRec record;
    bool universalHexNoted = false;
    bool ended = false;
    std::string_view line;
    while (!ended && Core.ReadLine(line)) {
        if (!record.Parse(line)) {
            if (!IsBlankLine(line))
                Core.NoteSkipped(line);
            continue;
        }
        ++Core.RecordCounts[static_cast<std::size_t>(record.RecType)];
        if (!IsUsedRecord(record)) {
            if (!IsUniversalHexRecord(record.RecType))
                Core.NoteSkipped(line);
            else if (!std::exchange(universalHexNoted, true))
                Core.SkippedLines.AddNote(Core.File.LineNumber(), SkipReason::UniversalHex);
            continue;
        }
        ++Core.RecordLines;
        if (line.size() > static_cast<std::size_t>(record.Position))
            Core.SkippedLines.AddNote(
                Core.File.LineNumber(),
                SkipReason::AfterChecksum(line.size() - static_cast<std::size_t>(record.Position)));
        if (record.RecType == HexDataRecord) {
            ++Core.DataRecordLines;
            assembler.Feed(record.Address, record.Count, record.Data);
        } else if (record.RecType == HexEndOfFileRecord) {
            ended = true;
        } else if (IsAddressRecord(record.RecType)) {
            assembler.ChangeExtension(AddressExtension(record.RecType, record.Data));
        } else if (IsStartRecord(record)) {
            Core.StartRecords.push_back(
                {record.RecType, LinearStartAddress(record), BigEndian32(record.Data)});
            Core.StartAddress = Core.StartRecords.back().Address;
        }
    }
    assembler.Finish();
    if (ended)
        ReadPastTheEnd();
    else if (Core.RecordLines > 0)
        Core.SkippedLines.AddNote(0, SkipReason::NoEndOfFile);
}

// The lines after the end-of-file record are not read as records, but counted: blank lines aside,
// they make one report at the first of them that says how many there are.
void THexFile::ReadPastTheEnd()
{
    TTextFile& file = Core.File;
    std::int64_t first = 0;
    std::int64_t count = 0;
    while (!file.Eof()) {
        if (IsBlankLine(file.ReadLn()))
            continue;
        if (count++ == 0)
            first = file.LineNumber();
    }
    if (count > 0)
        Core.SkippedLines.Add(first, [count] { return SkipReason::AfterEndOfFile(count); });
}

bool THexFile::Rewrite()
{
    Core.StartOutput();
    LastUpper = -1;
    return true;
}

bool THexFile::WritePage(const TMemPage& page)
{
    if (!Core.IsWriting())
        return false;
    THexRec record;
    ForEachRecordChunk(page, Core.RecordSize,
                       [&](std::uint32_t address, const std::uint8_t* data, std::int32_t count) {
                           const auto upper = static_cast<std::int32_t>(address >> 16);
                           if (upper != LastUpper) {
                               record.RecType = HexExtendedLinearAddressRecord;
                               record.Address = 0;
                               record.Count = 2;
                               record.Data[0] = static_cast<std::uint8_t>(upper >> 8);
                               record.Data[1] = static_cast<std::uint8_t>(upper & 0xFF);
                               WriteRecord(record);
                               LastUpper = upper;
                           }
                           record.RecType = HexDataRecord;
                           record.Address = address & 0xFFFF;
                           record.Count = count;
                           CopyChunk(record.Data, data, count);
                           WriteRecord(record);
                       });
    return true;
}

void THexFile::Close()
{
    if (Core.IsWriting()) {
        THexRec record;
        if (Core.WriteStartAddress && Core.StartAddress.value_or(0) != 0) {
            record.RecType = HexStartLinearAddressRecord;
            record.Count = 4;
            for (int k = 0; k < 4; ++k)
                record.Data[k] = static_cast<std::uint8_t>(*Core.StartAddress >> (24 - 8 * k));
            WriteRecord(record);
        }
        record.RecType = HexEndOfFileRecord;
        record.Count = 0;
        WriteRecord(record);
    }
    Core.Close();
}

std::string THexFile::FormatLine(const THexRec& record)
{
    char line[MaxLineLength];
    return std::string(line, FormatLineAt(record, line));
}

void THexFile::WriteRecord(const THexRec& record)
{
    Core.File.EndLn(FormatLineAt(record, Core.File.LineSpace(MaxLineLength)));
}

// Goes through the checks one by one, in the order a reader of the line would make them, to name
// the first that fails; the loader's parse makes the same checks in one quick pass.
std::string HexLineSkipReason(std::string_view line)
{
    if (IsBlankLine(line))
        return {};
    if (line[0] != ':')
        return SkipReason::NotARecord;
    if (line.size() < 11)
        return SkipReason::TooShort;
    const auto notDigit =
        std::find_if(line.begin() + 1, line.end(), [](char c) { return HexDigitValue(c) < 0; });
    if (notDigit != line.end())
        return SkipReason::NotAHexDigit(static_cast<std::size_t>(notDigit - line.begin()) + 1);
    std::uint8_t bytes[4 + 255 + 1]; // count, load offset, type, data, checksum
    DecodeHexPairs(line.data() + 1, 1, bytes);
    const std::size_t count = bytes[0];
    if (1 + 2 * (4 + count + 1) > line.size())
        return SkipReason::LengthMismatch;
    const std::uint32_t sum =
        static_cast<std::uint32_t>(DecodeHexPairs(line.data() + 1, 4 + count, bytes));
    DecodeHexPairs(line.data() + 1 + 2 * (4 + count), 1, bytes + 4 + count);
    const unsigned computed = (256 - sum % 256) % 256;
    const unsigned given = bytes[4 + count];
    if (computed != given)
        return SkipReason::Checksum(computed, given);
    const std::int32_t recType = bytes[3];
    if (recType == HexDataRecord || recType == HexEndOfFileRecord || IsStartAddressRecord(recType))
        return {};
    if (IsAddressRecord(recType))
        return count >= 2 ? std::string()
                          : "extended address record with fewer than two data bytes";
    return SkipReason::UnknownType(IntToHex(static_cast<std::uint32_t>(recType), 2));
}

bool IsHexRecordLine(std::string_view line)
{
    THexRec record;
    return record.Parse(line);
}
