// Intel HEX records: the one place that knows their types, limits, checksum and line shape, with
// the record reader (THexRec) and the record writer (THexRecordWriter) that every command uses.
#pragma once

#include "core/RecordChunks.h"
#include "core/SingleRecord.h"
#include "runtime/TextFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The record types read or written.
inline constexpr std::int32_t HexDataRecord = 0;
inline constexpr std::int32_t HexEndOfFileRecord = 1;
inline constexpr std::int32_t HexExtendedSegmentAddressRecord = 2;
inline constexpr std::int32_t HexStartSegmentAddressRecord = 3;
inline constexpr std::int32_t HexExtendedLinearAddressRecord = 4;
inline constexpr std::int32_t HexStartLinearAddressRecord = 5;

// The most data bytes a record holds: its byte count is one byte.
inline constexpr std::int32_t MaxHexRecordSize = 255;
// The longest record line: ":", byte count, load offset, type, MaxHexRecordSize data bytes and
// checksum, without line end.
inline constexpr std::size_t MaxHexLineLength = 1 + 2 * (1 + 2 + 1 + MaxHexRecordSize + 1);

// Extended segment (02) and extended linear (04) address records: they set the address extension
// of the data records after them.
inline bool IsHexAddressRecord(std::int32_t recType)
{
    return recType == HexExtendedSegmentAddressRecord || recType == HexExtendedLinearAddressRecord;
}

// Start segment (03) and start linear (05) address records: where execution starts.
inline bool IsHexStartAddressRecord(std::int32_t recType)
{
    return recType == HexStartSegmentAddressRecord || recType == HexStartLinearAddressRecord;
}

// The checksum byte of a record whose other bytes sum to sum: it brings the total to a multiple
// of 256.
inline std::uint32_t HexChecksum(std::uint32_t sum)
{
    return (0u - sum) & 0xFF;
}

// Writes at out, which has room for MaxHexLineLength characters, the line of a record of count
// data bytes, without line end; answers the end of the line.
char* FormatHexLine(char* out, std::int32_t recType, std::uint32_t offset, const std::uint8_t* data,
                    std::size_t count);

// One Intel HEX record: ":" count, 16-bit load offset, type, data, checksum.
class THexRec : public TSingleRecord {
public:
    // Accepts a line of at least 11 characters that starts with ":", holds only hexadecimal
    // digits of either case after it, is long enough for its byte count and whose bytes sum to a
    // multiple of 256. Characters after the checksum must be digits but are not read.
    bool Parse(const std::string& line) override;
    // The same, for a line that the caller holds as a view (the reader's lines are views into the
    // file's read buffer), or as a C string.
    bool Parse(std::string_view line);
    bool Parse(const char* line) { return Parse(std::string_view(line)); }
    // The byte count written for the record's type: Count for data, 2 for an extended linear
    // address, 4 for a start linear address, 0 for anything else.
    std::int32_t GetLengthField() const;
    std::int32_t GetCheckSum() const;
};

// True for a line that is a valid Intel HEX record of any type.
bool IsHexRecordLine(std::string_view line);

// The address extension an address record of at least two data bytes sets: a segment base times
// 16 (02), or the upper 16 address bits (04).
std::uint32_t HexAddressExtension(const THexRec& record);
// The linear address where execution starts that a start address record of four data bytes
// gives: a 05 record's address, or a 03 record's segment times 16 plus its offset, as the
// processor, objcopy and srec_cat take them.
std::uint32_t HexLinearStartAddress(const THexRec& record);
// A start address record's four data bytes as one number, high byte first: the field as written.
std::uint32_t HexStartAddressField(const THexRec& record);

// The two shapes an Intel HEX output takes. Readers take both alike; they differ only where
// the format leaves a choice.
struct THexShape {
    // Whether the first data record gets an extended linear address record also when it lies
    // below 64 KiB, where a reader assumes 0 without one: ":020000040000FA".
    bool LeadingAddressRecord = true;
    // Whether a data record may run on past a 64 KiB boundary, its last bytes then at the next
    // block's addresses; else a record ends at the boundary and the next starts at it.
    bool RecordsCrossBlocks = true;
};

// The conversions' shape (hex2srec, srec2hex, the window): every output starts with an address
// record, and a record crosses 64 KiB where the record size takes it.
inline constexpr THexShape ConversionHexShape{true, true};
// The image writer's shape (convert), objcopy's: no address record for the first 64 KiB, no
// record across a 64 KiB boundary.
inline constexpr THexShape ImageHexShape{false, false};

// Writes Intel HEX records to a text file open for writing: data records, each after an extended
// linear address record when its upper 16 address bits change, then the end.
class THexRecordWriter {
public:
    // Records of at most recordSize (1 to MaxHexRecordSize) data bytes, laid out as shape says.
    THexRecordWriter(TTextFile& file, std::int32_t recordSize, THexShape shape);

    // Writes the count bytes at address as data records cut from address on (and at each 64 KiB
    // boundary, unless the shape lets records cross it); take hands the bytes over as
    // ForEachRecord says.
    template <typename TTake>
    void WriteData(std::uint32_t address, std::uint64_t count, TTake&& take)
    {
        ForEachRecord(address, count, RecordSize, Shape.RecordsCrossBlocks ? 0 : 0x10000, take,
                      [this](std::uint32_t at, const std::uint8_t* data, std::size_t size) {
                          WriteDataRecord(at, data, size);
                      });
    }
    // Ends the output: a start linear address record (05) for a start address other than 0
    // (objcopy writes none for 0), then the end-of-file record.
    void WriteEnd(std::optional<std::uint32_t> startAddress);

    // The upper 16 address bits of the last extended linear address record written: -1 before
    // the first when the shape asks for a leading one, else 0, which a reader assumes.
    std::int32_t LastUpper;

private:
    void WriteDataRecord(std::uint32_t address, const std::uint8_t* data, std::size_t count);
    void WriteRecord(std::int32_t recType, std::uint32_t offset, const std::uint8_t* data,
                     std::size_t count);

    TTextFile& File;
    const std::int32_t RecordSize;
    const THexShape Shape;
};
