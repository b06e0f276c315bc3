// One record of either text format: the base of THexRec and TSRec.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The largest number of data bytes the writers put into one record.
inline constexpr std::int32_t RecordDataSize = 128;

// Base of THexRec and TSRec: a record's type, address and data bytes, whether parsed from a line
// or about to be formatted as one. Nothing clears a record between lines: a parse overwrites only
// the fields it reaches, so a rejected line leaves nothing usable behind.
class TSingleRecord {
public:
    TSingleRecord() = default;
    virtual ~TSingleRecord() = default;

    // Reads one text line, without its line end, into the record. True when the line is a valid
    // record of the subclass's format.
    virtual bool Parse(const std::string& line) = 0;

    // How many characters of its line the last Intel HEX parse read as the record: start code,
    // digits and checksum; what follows them is not part of the record.
    std::int32_t Position = 0;
    std::int32_t RecType = 0;
    std::uint32_t Address = 0;
    std::int32_t Count = 0;
    std::uint8_t Data[256] = {};
};

// Valid records read, by record type.
using TRecordCounts = std::array<std::uint64_t, 256>;

// A record that gives the address where execution starts: Intel HEX types 03 (a segment and an
// offset) and 05, S-record types 7, 8 and 9. Address is the one reading of it that every command
// uses, the linear address where execution starts: CS * 16 + IP for a 03 record, the address
// itself for the others. Value holds the record's field as written (CS * 65536 + IP for a 03
// record), for reports that show the record as it stands.
struct TStartRecord {
    std::int32_t RecType = 0;
    std::uint32_t Address = 0;
    std::uint32_t Value = 0;
    bool operator==(const TStartRecord&) const = default;
};
