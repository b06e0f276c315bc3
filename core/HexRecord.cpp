/*
 * Turns Intel HEX lines into record fields and back. Parse checks a line and fills the fields,
 * from which the address helpers work out an extension or a start address. On the way out,
 * THexRecordWriter remembers the upper address half it last announced, puts an address record
 * before a data record that needs another, and sends each record through FormatHexLine to the text
 * file. WriteEnd comes last, as it writes the end-of-file record.
 */
#include "core/HexRecord.h"

#include "runtime/HexCodec.h"

namespace {

// The sum of a record's bytes before its checksum: byte count, load offset, type and data.
std::uint32_t RecordSum(std::int32_t recType, std::uint32_t offset, const std::uint8_t* data,
                        std::size_t count)
{
    // Takes only the low 16 bits of offset, the part a record holds. An address record with data
    // bytes 00 00 sums to 2 + 4 = 6, which HexChecksum turns into FA.
    std::uint32_t sum = static_cast<std::uint32_t>(count) + static_cast<std::uint32_t>(recType) +
                        (offset & 0xFF) + ((offset >> 8) & 0xFF);
    // The end-of-file record comes with a null data pointer, which must not reach SumBytes.
    if (count > 0)
        sum += SumBytes(data, count);
    return sum;
}

std::uint32_t BigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

} // namespace

char* FormatHexLine(char* out, std::int32_t recType, std::uint32_t offset, const std::uint8_t* data,
                    std::size_t count)
{
    *out++ = ':';
    out = FormatHex(out, static_cast<std::uint32_t>(count), 2);
    out = FormatHex(out, offset, 4);
    out = FormatHex(out, static_cast<std::uint32_t>(recType), 2);
    if (count > 0)
        out = FormatHexBytes(out, data, count);
    return FormatHex(out, HexChecksum(RecordSum(recType, offset, data, count)), 2);
}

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
    // Must precede the reads below: a count byte of FF on a short line would otherwise take data
    // and checksum from past the line's end.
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
    // The fields are set before the checksum is tested, so a line that fails only there has still
    // replaced them; they hold a valid record only after a true result.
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
    return static_cast<std::int32_t>(
        HexChecksum(RecordSum(RecType, Address, Data, static_cast<std::size_t>(Count))));
}

bool IsHexRecordLine(std::string_view line)
{
    THexRec record;
    return record.Parse(line);
}

std::uint32_t HexAddressExtension(const THexRec& record)
{
    const std::uint32_t value = record.Data[0] * 256u + record.Data[1];
    // Data bytes 12 34 give 0x12340 for a segment record and 0x12340000 for a linear one.
    return record.RecType == HexExtendedSegmentAddressRecord ? value << 4 : value << 16;
}

std::uint32_t HexLinearStartAddress(const THexRec& record)
{
    // Segment 1234 and offset 5678 give 0x12340 + 0x5678 = 0x179B8; their bits overlap, so they
    // are added, not joined.
    if (record.RecType == HexStartSegmentAddressRecord)
        return (record.Data[0] * 256u + record.Data[1]) * 16 + record.Data[2] * 256u +
               record.Data[3];
    return BigEndian32(record.Data);
}

std::uint32_t HexStartAddressField(const THexRec& record)
{
    return BigEndian32(record.Data);
}

// No upper half equals -1, which forces an address record before the first data record; 0 leaves
// it out while the data stays below 64 KiB.
THexRecordWriter::THexRecordWriter(TTextFile& file, std::int32_t recordSize, THexShape shape)
    : LastUpper(shape.LeadingAddressRecord ? -1 : 0), File(file), RecordSize(recordSize),
      Shape(shape)
{
}

void THexRecordWriter::WriteDataRecord(std::uint32_t address, const std::uint8_t* data,
                                       std::size_t count)
{
    // The first byte's address alone decides. Where 16-byte records may cross, one at 0x1FFF8 goes
    // out under upper half 1, and the next, at 0x20008, first brings an address record for 2.
    const auto upper = static_cast<std::int32_t>(address >> 16);
    if (upper != LastUpper) {
        const std::uint8_t extension[2] = {static_cast<std::uint8_t>(upper >> 8),
                                           static_cast<std::uint8_t>(upper & 0xFF)};
        WriteRecord(HexExtendedLinearAddressRecord, 0, extension, 2);
        LastUpper = upper;
    }
    WriteRecord(HexDataRecord, address & 0xFFFF, data, count);
}

void THexRecordWriter::WriteEnd(std::optional<std::uint32_t> startAddress)
{
    if (startAddress.value_or(0) != 0) {
        const std::uint32_t start = *startAddress;
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(start >> 24), static_cast<std::uint8_t>(start >> 16),
            static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start)};
        WriteRecord(HexStartLinearAddressRecord, 0, bytes, 4);
    }
    WriteRecord(HexEndOfFileRecord, 0, nullptr, 0);
}

void THexRecordWriter::WriteRecord(std::int32_t recType, std::uint32_t offset,
                                   const std::uint8_t* data, std::size_t count)
{
    // The line is built directly in the file's own space, sized for the longest record; the
    // returned pointer tells EndLn where it ends.
    File.EndLn(FormatHexLine(File.LineSpace(MaxHexLineLength), recType, offset, data, count));
}
