// What a load must give, worked out straight from the line rules and the record formats, apart
// from the text file's buffering and the page assembly. The fuzz targets compare real loads with
// it.
#pragma once

#include "FuzzSupport.h"

#include <string>
#include <string_view>
#include <vector>

#include "core/SkippedLines.h"

#include <cstdint>
#include <optional>

// The lines a reader finds in a file's bytes: a UTF-8 byte order mark at the very start dropped,
// every CR dropped, cut at LF; a Ctrl-Z at the start of a line ends the input; a last line without
// a line end counts, an empty end does not.
std::vector<std::string> ModelLines(std::string_view bytes);

struct THexModel {
    // The (address, byte) pairs of every data record up to the end-of-file record, in file order,
    // each at its address extension plus load offset plus position. The extension comes from the
    // last extended linear (upper 16 bits) or segment (base times 16) address record with two
    // data bytes.
    TAddressedBytes Image;
    // The 1-based numbers of the lines the load reports, in file order: those read past, neither
    // blank nor a record the load uses (data, end of file, address records of two data bytes,
    // start addresses), but only the first record of types 0A to 0D; records with characters after
    // their checksum; the first line after the end-of-file record that is not blank; and 0 for a
    // missing end-of-file record in a file that holds records.
    std::vector<std::int64_t> SkippedLines;
    // How many lines are records the load uses, and how many of them data records.
    std::int64_t RecordLines = 0;
    std::int64_t DataRecordLines = 0;
    // The address of the last start record of four data bytes before the end-of-file record: a
    // 05 record's as it stands, a 03 record's segment times 16 plus its offset.
    std::optional<std::uint32_t> StartAddress;
};
THexModel ModelHexLoad(std::string_view bytes);

struct TSRecModel {
    TAddressedBytes Image;      // every S1, S2 and S3 data byte at its address, in file order
    std::int64_t ErrorLine = 0; // the 1-based line that raises the conversion error; 0 for none
    // The lines read past: neither blank, nor a header line, nor a record of a known type.
    std::vector<std::int64_t> SkippedLines;
    // How many lines are records of a known type, a well-formed header included, and how many of
    // them data records.
    std::int64_t RecordLines = 0;
    std::int64_t DataRecordLines = 0;
    // The address of the last S7, S8 or S9 record.
    std::optional<std::uint32_t> StartAddress;
};
// The S-record load stops at the first line that raises the conversion error; Image and
// SkippedLines hold what the lines before it give.
TSRecModel ModelSRecLoad(std::string_view bytes);

// Whether a conversion of a file with this model refuses it: lines read past, and not one data
// record.
template <typename TModel> bool HoldsNoData(const TModel& model)
{
    return model.DataRecordLines == 0 && !model.SkippedLines.empty();
}

// Checks a load's report against the lines the model reads past: the count, the kept lines' numbers
// (the first ones, in file order), and a reason for each of them that is the one the line's
// classification gives.
void CheckSkippedLines(const TSkippedLines& report, const std::vector<std::int64_t>& expected);
