// Motorola S-records: the one place that knows their types, limits, checksum and line shape, with
// the record reader (TSRec) and the record writer (TSRecordWriter) that every command uses.
#pragma once

#include "core/RecordChunks.h"
#include "core/SingleRecord.h"
#include "runtime/TextFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The record types with a meaning of their own. S1, S2 and S3 carry data with addresses of 2, 3
// and 4 bytes; S9, S8 and S7 end them and give the start address; S5 and S6 count the data
// records. S4 is the one type the format leaves undefined.
inline constexpr std::int32_t SRecHeaderRecord = 0;
inline constexpr std::int32_t SRecUndefinedRecord = 4;

// The value of a line's type digit: "0" to "9" as a decimal number, anything else 0, which a
// reader takes as no record of its own.
inline std::int32_t SRecTypeDigit(char c)
{
    return (c >= '0' && c <= '9') ? c - '0' : 0;
}

// S1, S2 and S3 carry data.
inline bool IsSRecDataRecord(std::int32_t recType)
{
    return recType >= 1 && recType <= 3;
}

// S7, S8 and S9 end a block and give the start address.
inline bool IsSRecStartRecord(std::int32_t recType)
{
    return recType >= 7 && recType <= 9;
}

// The data record types a writer can write; Auto takes the smallest whose address holds every
// address written (the data's and the start address), as objcopy chooses.
enum class TSRecordType { S1 = 1, S2 = 2, S3 = 3, Auto = 0 };

// The bytes of the type's addresses; Auto's are S3's, the most it can take.
constexpr std::int32_t SRecordAddressSize(TSRecordType type)
{
    return type == TSRecordType::Auto ? 4 : static_cast<std::int32_t>(type) + 1;
}
// The most data bytes a data record of the type holds: its count byte also counts the address
// and the checksum.
constexpr std::int32_t MaxSRecordSize(TSRecordType type)
{
    return 255 - SRecordAddressSize(type) - 1;
}
// The most bytes of text an S0 header record holds: its 2-byte address, the text and the checksum.
inline constexpr std::size_t MaxHeaderSize = 255 - 2 - 1;
// The most data records a count record can say: S6 holds the count in 3 bytes.
inline constexpr std::uint64_t MaxSRecordCount = 0xFFFFFF;
// The longest record line: "S", the type digit, the count byte and the 255 bytes it counts at
// most, without line end.
inline constexpr std::size_t MaxSRecordLineLength = 2 + 2 * (1 + 255);

// The checksum byte of a record whose count, address and data bytes sum to sum: the ones'
// complement of the sum's low byte.
inline std::uint32_t SRecordChecksum(std::uint32_t sum)
{
    return ~sum & 0xFF;
}

// Writes at out, which has room for MaxSRecordLineLength characters, the line of a record of the
// type with an address of addressSize bytes and count data bytes, without line end; answers the
// end of the line.
char* FormatSRecordLine(char* out, std::int32_t recType, std::uint32_t address,
                        std::int32_t addressSize, const std::uint8_t* data, std::size_t count);

// One S-record: "S", a type digit, count, address of 2, 3 or 4 bytes, data, checksum.
class TSRec : public TSingleRecord {
public:
    // Accepts a line of exactly 4 + 2 x count characters that starts with an upper-case "S", has
    // a type digit 1 to 9, hexadecimal digits of either case after it and a correct checksum.
    // A well-formed line whose count leaves no room for the checksum raises EConvertError
    // "'$' is not a valid integer value".
    bool Parse(const std::string& line) override;
    // The same, for a line that the caller holds as a view (the reader's lines are views into the
    // file's read buffer), or as a C string.
    bool Parse(std::string_view line);
    bool Parse(const char* line) { return Parse(std::string_view(line)); }
    // Bytes of the address field as a record is read: 3 for types 2 and 8, 4 for types 3 and 7,
    // 2 otherwise (S6 included, which is read past).
    std::int32_t GetAddressSize() const;
    // The count written: address, data and checksum bytes.
    std::int32_t GetCountField() const;
    std::int32_t GetCheckSum() const;
    // The record's line, without line end.
    std::string FormatLine() const;
};

// Writes S-records to a text file open for writing: a header, data records of one type, a count
// record and a termination record, each when asked for.
class TSRecordWriter {
public:
    // Data records of the type (S1, S2 or S3) of at most recordSize bytes (1 to the type's
    // MaxSRecordSize).
    TSRecordWriter(TTextFile& file, TSRecordType type, std::int32_t recordSize);

    // An S0 header record holding text (at most MaxHeaderSize bytes), at address 0.
    void WriteHeader(std::string_view text);
    // Writes the count bytes at address as data records cut from address on; take hands the
    // bytes over as ForEachRecord says.
    template <typename TTake>
    void WriteData(std::uint32_t address, std::uint64_t count, TTake&& take)
    {
        ForEachRecord(address, count, RecordSize, 0, take,
                      [this](std::uint32_t at, const std::uint8_t* data, std::size_t size) {
                          WriteRecord(DataType, at, AddressSize, data, size);
                          ++DataRecords;
                      });
    }
    // A count record of the data records written: S5, or S6 past 0xFFFF of them.
    void WriteCount();
    // The termination record that goes with the data records' type (S9, S8 or S7), holding
    // startAddress.
    void WriteTermination(std::uint32_t startAddress);

private:
    void WriteRecord(std::int32_t recType, std::uint32_t address, std::int32_t addressSize,
                     const std::uint8_t* data, std::size_t count);

    TTextFile& File;
    const std::int32_t DataType;
    const std::int32_t AddressSize;
    const std::int32_t RecordSize;
    std::uint64_t DataRecords = 0;
};
