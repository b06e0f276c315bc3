#include "core/S3File.h"

#include "runtime/Exception.h"
#include "runtime/HexCodec.h"
#include "runtime/Strings.h"

#include <algorithm>
#include <utility>

namespace {

// A header (S0) line is rejected by TSRec::Parse but counted as a record when it is well formed:
// it has the layout of an S1 record. Its length and count rule out the count without room for a
// checksum, so this never raises.
bool IsWellFormedHeader(std::string_view line)
{
    if (line.size() < 2 || line[0] != 'S' || line[1] != '0')
        return false;
    std::string asData(line);
    asData[1] = '1';
    TSRec record;
    return record.Parse(asData);
}

// A line that starts as a header record (S0 or s0), whatever follows: every tool writes one,
// and nothing in it is data, so it is passed over without a word even when it is not well formed.
bool StartsAsHeader(std::string_view line)
{
    return line.size() >= 2 && (line[0] == 'S' || line[0] == 's') && line[1] == '0';
}

} // namespace

TS3File::TS3File(std::string fileName) : Records(std::move(fileName), SRecLineSkipReason) {}

bool TS3File::Open()
{
    return Records.Open([this] { Load(); });
}

void TS3File::Load()
{
    try {
        LoadRecords();
    } catch (EConvertError& error) {
        error.FileName = Records.File.IsStandard() ? Records.File.FileName() : Records.FileName;
        error.Line = Records.File.LineNumber();
        throw;
    }
}

// Termination records do not end the reading: data records after them are loaded too.
void TS3File::LoadRecords()
{
    TPageAssembler assembler(Records.Pages, Records.PageSize);
    Records.StartLoad(assembler);
    TLoadReport& report = Records.Report;
    TSRec record;
    std::string_view line;
    while (Records.ReadLine(line)) {
        if (!record.Parse(line)) {
            if (IsWellFormedHeader(line)) {
                ++report.RecordCounts[0];
                ++report.RecordLines;
            } else if (!IsBlankLine(line) && !StartsAsHeader(line)) {
                Records.NoteSkipped(line);
            }
            continue;
        }
        ++report.RecordCounts[static_cast<std::size_t>(record.RecType)];
        if (record.RecType != SRecUndefinedRecord)
            ++report.RecordLines;
        if (IsSRecDataRecord(record.RecType)) {
            ++report.DataRecordLines;
            assembler.Feed(record.Address, record.Count, record.Data);
        } else if (IsSRecStartRecord(record.RecType)) {
            report.StartRecords.push_back({record.RecType, record.Address, record.Address});
            report.StartAddress = record.Address;
        } else if (record.RecType == SRecUndefinedRecord) {
            Records.NoteSkipped(line);
        }
    }
    assembler.Finish();
}

bool TS3File::Rewrite()
{
    Records.StartOutput();
    Writer.emplace(Records.File, TSRecordType::S3, WriteOptions.RecordSize);
    return true;
}

bool TS3File::WritePage(const TMemPage& page)
{
    if (!Records.IsWriting())
        return false;
    Writer->WriteData(page.Address, static_cast<std::uint64_t>(page.Used),
                      TBytesInPlace(page.Data));
    return true;
}

void TS3File::Close()
{
    if (Records.IsWriting() && WriteOptions.WriteStartAddress)
        Writer->WriteTermination(WriteOptions.StartAddress.value_or(0));
    Writer.reset();
    Records.Close();
}

// Goes through the checks one by one, in the order a reader of the line would make them, to name
// the first that fails; the loader's parse makes the same checks in one quick pass.
std::string SRecLineSkipReason(std::string_view line)
{
    if (IsBlankLine(line) || StartsAsHeader(line))
        return {};
    if (line[0] != 'S')
        return SkipReason::NotARecord;
    if (line.size() < 10)
        return SkipReason::TooShort;
    const std::int32_t recType = SRecTypeDigit(line[1]);
    if (recType == 0) {
        const bool printable = line[1] > ' ' && line[1] < '\x7F';
        return printable ? SkipReason::UnknownType(line.substr(0, 2)) : SkipReason::NotARecord;
    }
    for (std::size_t column : {3, 4}) {
        if (HexDigitValue(line[column - 1]) < 0)
            return SkipReason::NotAHexDigit(column);
    }
    const auto count =
        static_cast<std::size_t>(HexDigitValue(line[2]) * 16 + HexDigitValue(line[3]));
    if (line.size() != 4 + 2 * count)
        return SkipReason::LengthMismatch;
    const auto notDigit =
        std::find_if(line.begin() + 4, line.end(), [](char c) { return HexDigitValue(c) < 0; });
    if (notDigit != line.end())
        return SkipReason::NotAHexDigit(static_cast<std::size_t>(notDigit - line.begin()) + 1);
    TSRec record;
    record.RecType = recType;
    if (count <= static_cast<std::size_t>(record.GetAddressSize()))
        return {};
    std::uint8_t bytes[255];
    const auto sum = static_cast<std::uint32_t>(DecodeHexPairs(line.data() + 4, count - 1, bytes));
    DecodeHexPairs(line.data() + 2 + 2 * count, 1, bytes);
    const unsigned computed = SRecordChecksum(static_cast<std::uint32_t>(count) + sum);
    const unsigned given = bytes[0];
    if (computed != given)
        return SkipReason::Checksum(computed, given);
    if (recType == SRecUndefinedRecord)
        return SkipReason::UnknownType(line.substr(0, 2));
    return {};
}

bool IsSRecordLine(std::string_view line)
{
    TSRec record;
    try {
        return record.Parse(line) ? record.RecType != SRecUndefinedRecord
                                  : IsWellFormedHeader(line);
    } catch (const EConvertError&) {
        return true;
    }
}
