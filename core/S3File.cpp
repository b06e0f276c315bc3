#include "core/S3File.h"

#include "core/RecordChunks.h"
#include "runtime/Convert.h"
#include "runtime/Exception.h"
#include "runtime/FileSystem.h"

#include <cstring>

namespace {

constexpr std::int32_t S3DataRecord = 3;

// The byte of two hexadecimal digits at offset; the caller has checked that they are digits.
std::uint32_t HexByteAt(const std::string& line, std::size_t offset)
{
    return static_cast<std::uint32_t>(HexDigitValue(line[offset]) * 16 +
                                      HexDigitValue(line[offset + 1]));
}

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

} // namespace

bool TSRec::Parse(const std::string& line)
{
    if (line.size() < 10 || line[0] != 'S')
        return false;
    RecType = TypeDigit(line[1]);
    if (RecType == 0)
        return false;
    if (HexDigitValue(line[2]) < 0 || HexDigitValue(line[3]) < 0)
        return false;
    const auto count = static_cast<std::size_t>(HexByteAt(line, 2));
    if (line.size() != 4 + 2 * count)
        return false;
    for (std::size_t offset = 4; offset < line.size(); ++offset) {
        if (HexDigitValue(line[offset]) < 0)
            return false;
    }
    const auto addressSize = static_cast<std::size_t>(GetAddressSize());
    if (count <= addressSize)
        StrToInt("$"); // a record without room for its checksum: raises EConvertError
    Address = 0;
    for (std::size_t k = 0; k < addressSize; ++k)
        Address = (Address << 8) | HexByteAt(line, 4 + 2 * k);
    Count = static_cast<std::int32_t>(count - addressSize - 1);
    const std::size_t dataOffset = 4 + 2 * addressSize;
    for (std::int32_t k = 0; k < Count; ++k)
        Data[k] = static_cast<std::uint8_t>(HexByteAt(line, dataOffset + 2 * static_cast<std::size_t>(k)));
    return static_cast<std::int32_t>(HexByteAt(line, line.size() - 2)) == GetCheckSum();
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
    for (std::int32_t k = 0; k < Count; ++k)
        sum += Data[k];
    return static_cast<std::int32_t>(255 - sum % 256);
}

std::string TSRec::FormatLine() const
{
    std::string line;
    AppendLine(line);
    return line;
}

void TSRec::AppendLine(std::string& out) const
{
    out.push_back('S');
    out += std::to_string(RecType);
    AppendHex(out, static_cast<std::uint32_t>(GetCountField()), 2);
    AppendHex(out, Address, 2 * GetAddressSize());
    for (std::int32_t k = 0; k < Count; ++k)
        AppendHex(out, Data[k], 2);
    AppendHex(out, static_cast<std::uint32_t>(GetCheckSum()), 2);
}

TS3File::TS3File(std::string fileName) : File(fileName), FileName(std::move(fileName)) {}

TS3File::~TS3File()
{
    if (Mode == 2)
        File.Abandon();
}

bool TS3File::Open()
{
    if (!FileExists(FileName))
        return false;
    File.Reset();
    Mode = 1;
    Load();
    return true;
}

void TS3File::Load()
{
    try {
        LoadRecords();
    } catch (EConvertError& error) {
        error.FileName = FileName;
        error.Line = File.LineNumber();
        throw;
    }
}

// Termination records do not end the reading: data records after them are loaded too.
void TS3File::LoadRecords()
{
    TPageAssembler assembler(Pages, PageSize);
    assembler.Start();
    TSRec record;
    std::string line;
    while (!File.Eof()) {
        File.ReadLn(line);
        if (record.Parse(line) && IsDataRecord(record.RecType))
            assembler.Feed(record.Address, record.Count, record.Data);
    }
    assembler.Finish();
}

bool TS3File::Rewrite()
{
    File.Rewrite();
    Mode = 2;
    return true;
}

bool TS3File::WritePage(const TMemPage& page)
{
    if (Mode != 2)
        return false;
    TSRec record;
    record.RecType = S3DataRecord;
    ForEachRecordChunk(page, [&](std::uint32_t address, const std::uint8_t* data,
                                 std::int32_t count) {
        record.Address = address;
        record.Count = count;
        std::memcpy(record.Data, data, static_cast<std::size_t>(count));
        LineBuffer.clear();
        record.AppendLine(LineBuffer);
        File.WriteLn(LineBuffer);
    });
    return true;
}

void TS3File::Close()
{
    if (Mode == 0)
        return;
    File.Close();
    Mode = 0;
}
