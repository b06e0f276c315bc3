// One record of either text format, with the hex-pair scanner the Intel HEX parse reads it by.
#pragma once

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

    // Reads two hexadecimal digits of Text at Position (1-based), the high digit first, and
    // adds the byte to Sum. Only "0" to "9" and "A" to "F" are digits; any other character
    // counts as 0. The caller makes sure two characters remain.
    std::int32_t ReadByte();
    // Two bytes, the high byte first.
    std::int32_t ReadWord();

    std::int32_t Position = 0;
    std::int32_t Sum = 0; // every byte read, not cut to 8 bits
    std::string Text;
    std::int32_t RecType = 0;
    std::uint32_t Address = 0;
    std::int32_t Count = 0;
    std::uint8_t Data[256] = {};
};
