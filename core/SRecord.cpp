#include "core/SRecord.h"

#include "runtime/Exception.h"
#include "runtime/HexCodec.h"

namespace {

// The sum of a record's bytes before its checksum: count, address and data.
std::uint32_t RecordSum(std::uint32_t countField, std::uint32_t address, std::int32_t addressSize,
                        const std::uint8_t* data, std::size_t count)
{
    std::uint32_t sum = countField;
    for (std::int32_t k = 0; k < addressSize; ++k)
        sum += (address >> (8 * k)) & 0xFF;
    if (count > 0)
        sum += SumBytes(data, count);
    return sum;
}

} // namespace

char* FormatSRecordLine(char* out, std::int32_t recType, std::uint32_t address,
                        std::int32_t addressSize, const std::uint8_t* data, std::size_t count)
{
    const auto countField =
        static_cast<std::uint32_t>(addressSize + 1) + static_cast<std::uint32_t>(count);
    *out++ = 'S';
    *out++ = static_cast<char>('0' + recType); // one digit, as every S-record type is
    out = FormatHex(out, countField, 2);
    out = FormatHex(out, address, 2 * addressSize);
    if (count > 0)
        out = FormatHexBytes(out, data, count);
    return FormatHex(out, SRecordChecksum(RecordSum(countField, address, addressSize, data, count)),
                     2);
}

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
    RecType = SRecTypeDigit(line[1]);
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
    return static_cast<std::int32_t>(
        SRecordChecksum(RecordSum(static_cast<std::uint32_t>(GetCountField()), Address,
                                  GetAddressSize(), Data, static_cast<std::size_t>(Count))));
}

std::string TSRec::FormatLine() const
{
    char line[MaxSRecordLineLength];
    return std::string(line, FormatSRecordLine(line, RecType, Address, GetAddressSize(), Data,
                                               static_cast<std::size_t>(Count)));
}

TSRecordWriter::TSRecordWriter(TTextFile& file, TSRecordType type, std::int32_t recordSize)
    : File(file), DataType(static_cast<std::int32_t>(type)), AddressSize(SRecordAddressSize(type)),
      RecordSize(recordSize)
{
}

void TSRecordWriter::WriteHeader(std::string_view text)
{
    WriteRecord(SRecHeaderRecord, 0, 2, reinterpret_cast<const std::uint8_t*>(text.data()),
                text.size());
}

void TSRecordWriter::WriteCount()
{
    const bool s5 = DataRecords <= 0xFFFF;
    WriteRecord(s5 ? 5 : 6, static_cast<std::uint32_t>(DataRecords), s5 ? 2 : 3, nullptr, 0);
}

void TSRecordWriter::WriteTermination(std::uint32_t startAddress)
{
    WriteRecord(10 - DataType, startAddress, AddressSize, nullptr, 0);
}

void TSRecordWriter::WriteRecord(std::int32_t recType, std::uint32_t address,
                                 std::int32_t addressSize, const std::uint8_t* data,
                                 std::size_t count)
{
    File.EndLn(FormatSRecordLine(File.LineSpace(MaxSRecordLineLength), recType, address,
                                 addressSize, data, count));
}
