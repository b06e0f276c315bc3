#include "core/HexFile.h"

#include "runtime/HexCodec.h"
#include "runtime/Strings.h"

#include <algorithm>
#include <utility>

namespace {

// The records a load takes: data, end of file, address records of two data bytes or more, and
// start address records (those of four data bytes give the start address; the others are read
// past without a word).
bool IsUsedRecord(const THexRec& record)
{
    if (IsHexAddressRecord(record.RecType))
        return record.Count >= 2;
    return record.RecType == HexDataRecord || record.RecType == HexEndOfFileRecord ||
           IsHexStartAddressRecord(record.RecType);
}

bool IsStartRecord(const THexRec& record)
{
    return IsHexStartAddressRecord(record.RecType) && record.Count == 4;
}

// The records a micro:bit universal hex adds: block start and end, padding, and the data of the
// images for other boards.
bool IsUniversalHexRecord(std::int32_t recType)
{
    return recType >= 0x0A && recType <= 0x0D;
}

} // namespace

THexFile::THexFile(std::string fileName) : Records(std::move(fileName), HexLineSkipReason) {}

bool THexFile::Open()
{
    return Records.Open([this] { Load(); });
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
    TPageAssembler assembler(Records.Pages, Records.PageSize);
    Records.StartLoad(assembler);
    TLoadReport& report = Records.Report;
    THexRec record;
    bool universalHexNoted = false;
    bool ended = false;
    std::string_view line;
    while (!ended && Records.ReadLine(line)) {
        if (!record.Parse(line)) {
            if (!IsBlankLine(line))
                Records.NoteSkipped(line);
            continue;
        }
        ++report.RecordCounts[static_cast<std::size_t>(record.RecType)];
        if (!IsUsedRecord(record)) {
            if (!IsUniversalHexRecord(record.RecType))
                Records.NoteSkipped(line);
            else if (!std::exchange(universalHexNoted, true))
                report.SkippedLines.AddNote(Records.File.LineNumber(), SkipReason::UniversalHex);
            continue;
        }
        ++report.RecordLines;
        if (line.size() > static_cast<std::size_t>(record.Position))
            report.SkippedLines.AddNote(
                Records.File.LineNumber(),
                SkipReason::AfterChecksum(line.size() - static_cast<std::size_t>(record.Position)));
        if (record.RecType == HexDataRecord) {
            ++report.DataRecordLines;
            assembler.Feed(record.Address, record.Count, record.Data);
        } else if (record.RecType == HexEndOfFileRecord) {
            ended = true;
        } else if (IsHexAddressRecord(record.RecType)) {
            assembler.ChangeExtension(HexAddressExtension(record));
        } else if (IsStartRecord(record)) {
            report.StartRecords.push_back(
                {record.RecType, HexLinearStartAddress(record), HexStartAddressField(record)});
            report.StartAddress = report.StartRecords.back().Address;
        }
    }
    assembler.Finish();
    if (ended)
        ReadPastTheEnd();
    else if (report.RecordLines > 0)
        report.SkippedLines.AddNote(0, SkipReason::NoEndOfFile);
}

// The lines after the end-of-file record are not read as records, but counted: blank lines aside,
// they make one report at the first of them that says how many there are.
void THexFile::ReadPastTheEnd()
{
    TTextFile& file = Records.File;
    std::int64_t first = 0;
    std::int64_t count = 0;
    while (!file.Eof()) {
        if (IsBlankLine(file.ReadLn()))
            continue;
        if (count++ == 0)
            first = file.LineNumber();
    }
    if (count > 0)
        Records.Report.SkippedLines.Add(first,
                                        [count] { return SkipReason::AfterEndOfFile(count); });
}

bool THexFile::Rewrite()
{
    Records.StartOutput();
    Writer.emplace(Records.File, WriteOptions.RecordSize, ConversionHexShape);
    return true;
}

bool THexFile::WritePage(const TMemPage& page)
{
    if (!Records.IsWriting())
        return false;
    Writer->WriteData(page.Address, static_cast<std::uint64_t>(page.Used),
                      TBytesInPlace(page.Data));
    return true;
}

void THexFile::Close()
{
    if (Records.IsWriting())
        Writer->WriteEnd(WriteOptions.WriteStartAddress ? WriteOptions.StartAddress : std::nullopt);
    Writer.reset();
    Records.Close();
}

std::string THexFile::FormatLine(const THexRec& record)
{
    char line[MaxHexLineLength];
    return std::string(line, FormatHexLine(line, record.RecType, record.Address, record.Data,
                                           static_cast<std::size_t>(record.GetLengthField())));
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
    const unsigned computed = HexChecksum(sum);
    const unsigned given = bytes[4 + count];
    if (computed != given)
        return SkipReason::Checksum(computed, given);
    const std::int32_t recType = bytes[3];
    if (recType == HexDataRecord || recType == HexEndOfFileRecord ||
        IsHexStartAddressRecord(recType))
        return {};
    if (IsHexAddressRecord(recType))
        return count >= 2 ? std::string()
                          : "extended address record with fewer than two data bytes";
    return SkipReason::UnknownType(IntToHex(static_cast<std::uint32_t>(recType), 2));
}
