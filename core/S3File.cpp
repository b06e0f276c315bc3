#include "core/S3File.h"

#include "core/RecordChunks.h"
#include "runtime/Exception.h"
#include "runtime/HexCodec.h"
#include "runtime/Strings.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr std::int32_t S3DataRecord = 3;
constexpr std::int32_t S7TerminationRecord = 7;

// Type digit: "0" to "9" as a decimal number, anything else 0.
std::int32_t TypeDigit(char c)
{
    return (c >= '0' && c <= '9') ? c - '0' : 0;
}

// S1, S2 and S3 carry data; every other type is read past.
bool IsDataRecord(std::int32_t recType)
{
    return recType >= 1 && recType <= 3;
}

// S7, S8 and S9 end a block and give the start address.
bool IsStartRecord(std::int32_t recType)
{
    return recType >= 7 && recType <= 9;
}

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

// S4 is the one type the format leaves undefined.
constexpr std::int32_t UnknownRecordType = 4;

// A line that starts as a header record (S0 or s0), whatever follows: every tool writes one,
// and nothing in it is data, so it is passed over without a word even when it is not well formed.
bool StartsAsHeader(std::string_view line)
{
    return line.size() >= 2 && (line[0] == 'S' || line[0] == 's') && line[1] == '0';
}

} // namespace

bool TSRec::Parse(const std::string& line)
{
    return Parse(std::string_view(line));
}

// Reads and checks the digits in one pass; this runs for every line of an S-record input. The data
// bytes are decoded straight into Data; a rejected line may have overwritten some of them.
bool TSRec::Parse(std::string_view line)
{
    if (line.size() < 10 || line[0] != 'S')
        return false;
    RecType = TypeDigit(line[1]);
    if (RecType == 0)
        return false;
    const int countHigh = HexDigitValue(line[2]);
    const int countLow = HexDigitValue(line[3]);
    if (countHigh < 0 || countLow < 0)
        return false;
    const auto count = static_cast<std::size_t>(countHigh * 16 + countLow);
    if (line.size() != 4 + 2 * count)
        return false;
    const char* digits = line.data() + 4; // address, data and checksum
    const auto addressSize = static_cast<std::size_t>(GetAddressSize());
    if (count <= addressSize) {
        if (!AllHexDigits(digits, 2 * count))
            return false;
        RaiseInvalidInteger("$"); // no room for a checksum: its empty hexadecimal field
    }
    std::uint8_t address[4];
    const std::int32_t addressSum = DecodeHexPairs(digits, addressSize, address);
    const std::size_t dataCount = count - addressSize - 1;
    const std::int32_t dataSum = DecodeHexPairs(digits + 2 * addressSize, dataCount, Data);
    const int checkHigh = HexDigitValue(digits[2 * count - 2]);
    const int checkLow = HexDigitValue(digits[2 * count - 1]);
    if (addressSum < 0 || dataSum < 0 || checkHigh < 0 || checkLow < 0)
        return false;
    Address = 0;
    for (std::size_t k = 0; k < addressSize; ++k)
        Address = (Address << 8) | address[k];
    Count = static_cast<std::int32_t>(dataCount);
    // The checksum is the ones' complement of the low byte of the count plus every other byte,
    // so with it the total's low byte is 0xFF.
    const auto sum =
        static_cast<std::int32_t>(count) + addressSum + dataSum + checkHigh * 16 + checkLow;
    return (sum & 0xFF) == 0xFF;
}

std::int32_t TSRec::GetAddressSize() const
{
    switch (RecType) {
    case 2:
    case 8:
        return 3;
    case 3:
    case 7:
        return 4;
    default:
        return 2;
    }
}

std::int32_t TSRec::GetCountField() const
{
    return GetAddressSize() + Count + 1;
}

std::int32_t TSRec::GetCheckSum() const
{
    std::uint32_t sum = static_cast<std::uint32_t>(GetCountField());
    for (std::int32_t k = 0; k < GetAddressSize(); ++k)
        sum += (Address >> (8 * k)) & 0xFF;
    if (Count > 0)
        sum += SumBytes(Data, static_cast<std::size_t>(Count));
    return static_cast<std::int32_t>(255 - sum % 256);
}

std::string TSRec::FormatLine() const
{
    char line[MaxLineLength];
    return std::string(line, FormatLineAt(line));
}

char* TSRec::FormatLineAt(char* out) const
{
    *out++ = 'S';
    *out++ = static_cast<char>('0' + RecType); // one digit, as every S-record type is
    out = FormatHex(out, static_cast<std::uint32_t>(GetCountField()), 2);
    out = FormatHex(out, Address, 2 * GetAddressSize());
    if (Count > 0)
        out = FormatHexBytes(out, Data, static_cast<std::size_t>(Count));
    return FormatHex(out, static_cast<std::uint32_t>(GetCheckSum()), 2);
}

TS3File::TS3File(std::string fileName) : Core(std::move(fileName), SRecLineSkipReason) {}

bool TS3File::Open()
{
    return Core.Open([this] { Load(); });
}

void TS3File::Load()
{
    try {
        LoadRecords();
    } catch (EConvertError& error) {
        error.FileName = Core.File.IsStandard() ? Core.File.FileName() : Core.FileName;
        error.Line = Core.File.LineNumber();
        throw;
    }
}

// Termination records do not end the reading: data records after them are loaded too.
void TS3File::LoadRecords()
{
    TPageAssembler assembler(Core.Pages, Core.PageSize);
    Core.StartLoad(assembler);
    TSRec record;
    std::string_view line;
    while (Core.ReadLine(line)) {
        if (!record.Parse(line)) {
            if (IsWellFormedHeader(line)) {
                ++Core.RecordCounts[0];
                ++Core.RecordLines;
            } else if (!IsBlankLine(line) && !StartsAsHeader(line)) {
                Core.NoteSkipped(line);
            }
            continue;
        }
        ++Core.RecordCounts[static_cast<std::size_t>(record.RecType)];
        if (record.RecType != UnknownRecordType)
            ++Core.RecordLines;
        if (IsDataRecord(record.RecType)) {
            ++Core.DataRecordLines;
            assembler.Feed(record.Address, record.Count, record.Data);
        } else if (IsStartRecord(record.RecType)) {
            Core.StartRecords.push_back({record.RecType, record.Address, record.Address});
            Core.StartAddress = record.Address;
        } else if (record.RecType == UnknownRecordType) {
            Core.NoteSkipped(line);
        }
    }
    assembler.Finish();
}

bool TS3File::Rewrite()
{
    Core.StartOutput();
    return true;
}

bool TS3File::WritePage(const TMemPage& page)
{
    if (!Core.IsWriting())
        return false;
    TSRec record;
    record.RecType = S3DataRecord;
    ForEachRecordChunk(page, Core.RecordSize,
                       [&](std::uint32_t address, const std::uint8_t* data, std::int32_t count) {
                           record.Address = address;
                           record.Count = count;
                           CopyChunk(record.Data, data, count);
                           WriteRecord(record);
                       });
    return true;
}

void TS3File::Close()
{
    if (Core.IsWriting() && Core.WriteStartAddress) {
        TSRec record;
        record.RecType = S7TerminationRecord;
        record.Address = Core.StartAddress.value_or(0);
        record.Count = 0;
        WriteRecord(record);
    }
    Core.Close();
}

void TS3File::WriteRecord(const TSRec& record)
{
    Core.File.EndLn(record.FormatLineAt(Core.File.LineSpace(TSRec::MaxLineLength)));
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
    const std::int32_t recType = TypeDigit(line[1]);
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
    const unsigned computed = 255 - (static_cast<unsigned>(count) + sum) % 256;
    const unsigned given = bytes[0];
    if (computed != given)
        return SkipReason::Checksum(computed, given);
    if (recType == UnknownRecordType)
        return SkipReason::UnknownType(line.substr(0, 2));
    return {};
}

bool IsSRecordLine(std::string_view line)
{
    TSRec record;
    try {
        return record.Parse(line) ? record.RecType != UnknownRecordType : IsWellFormedHeader(line);
    } catch (const EConvertError&) {
        return true;
    }
}
