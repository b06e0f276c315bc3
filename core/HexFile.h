// Intel HEX files: data (00), end-of-file (01), extended segment address (02) and extended linear
// address (04) records.
#pragma once

#include "core/HexRecord.h"
#include "core/RecordFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One Intel HEX file on disk: loads a whole file into its memory image, or writes pages as
// records after extended linear address records and ends the file with a start linear address
// record (05) when it has a start address other than 0, then ":00000001FF".
//
// A load reads data records at the address extension plus their load offset. An extended linear
// address record (04) sets the extension to its two data bytes shifted left by 16, an extended
// segment address record (02) to its two data bytes times 16; either closes the open page first,
// and whichever came last is in force. Start address records (03, 05) give StartAddress. Lines
// after the end-of-file record are not read, but reported.
class THexFile {
public:
    explicit THexFile(std::string fileName);
    THexFile(const THexFile&) = delete;
    THexFile& operator=(const THexFile&) = delete;

    // Opens the existing file and loads it; false, with nothing opened, when no file exists. A
    // File already open for reading (handed over with TakeOver) is loaded from where it stands.
    // Report().SkippedLines then reports every line the load read past (see HexLineSkipReason).
    bool Open();
    // Binds the file to the process's standard streams: Open then reads standard input, and
    // Rewrite writes standard output. FileName() only names the file.
    void UseStandardStreams() { Records.File.AssignStandardStreams(); }
    std::int32_t PageCount() const { return Records.Pages.Count(); }
    const TMemPage* GetPage(std::int32_t index) const { return Records.Pages.GetPage(index); }
    // Starts the output; the target is replaced only by Close. Always true.
    bool Rewrite();
    // Writes the page's used bytes as records of at most WriteOptions.RecordSize bytes, each
    // preceded by an extended linear address record when its upper 16 address bits change, in the
    // conversions' shape (ConversionHexShape): the first record gets one even below 64 KiB, and a
    // record runs on past a 64 KiB boundary. False, with nothing written, unless open for writing.
    bool WritePage(const TMemPage& page);
    // An output gets its start address record (see WriteOptions) and its end-of-file record; then
    // the file is closed. An output destroyed without Close is abandoned (see TRecordFile).
    void Close();
    // The record's line as its type writes it, GetLengthField data bytes, without line end.
    static std::string FormatLine(const THexRec& record);
    // The most data bytes a written record can hold.
    static constexpr std::int32_t MaxRecordSize = MaxHexRecordSize;

    // The text file: the settings of its target (ReplaceExisting), or an input already open to
    // take over (TakeOver) before Open.
    TTextFile& File() { return Records.File; }
    const std::string& FileName() const { return Records.FileName; }
    TFileMode Mode() const { return Records.Mode; }
    // The memory image of the last load, its pages in the order they were made.
    const TMemPageList& Pages() const { return Records.Pages; }
    TMemPageList& Pages() { return Records.Pages; }
    // What the last load read besides the data: the valid records by type, the start address
    // records (03 and 05 of four data bytes), the lines that were data, end-of-file, address and
    // start address records. Its StartAddress is the last start address record's: a 05 record's
    // address, or a 03 record's segment times 16 plus its offset, as objcopy and srec_cat read it.
    const TLoadReport& Report() const { return Records.Report; }
    TLoadReport& Report() { return Records.Report; }
    // When set before Open, the load counts in Report().OtherFormatLines the lines it read past
    // that isOtherFormatLine finds to be records of another format.
    // When set before Open, the load counts the bytes it reads in progress and stops with
    // EConversionCancelled once it is cancelled.
    void ReportProgress(TConversionProgress* progress) { Records.Progress = progress; }
    void CountOtherFormatLines(bool (*isOtherFormatLine)(std::string_view line))
    {
        Records.IsOtherFormatLine = isOtherFormatLine;
    }

    // How Rewrite, WritePage and Close write. The start address is written as a 05 record before
    // the end-of-file record, unless it is none or 0 (objcopy writes none for 0) or
    // WriteStartAddress is false.
    TRecordWriteOptions WriteOptions;

private:
    void Load();
    void ReadPastTheEnd();

    // The file of records, its memory image and its load report.
    TRecordFile Records;
    // From Rewrite on.
    std::optional<THexRecordWriter> Writer;
};

// Why an Intel HEX load reads line past, in plain words: "not a record", "too short", "not a
// hexadecimal digit in column 12", "length does not match the byte count", "checksum is 3F, the
// record says 40", "unknown record type 06", or an address record without its two data bytes.
// Empty when the load does not report the line: a record it reads (data, end of file, address
// records), a start address record, or a blank line (blanks and tabs only). A plain function of
// the line, so that the line's fate can be told apart from any load. The records of types 0A to 0D
// get their unknown type here, though a load reports them together, once (a universal hex).
std::string HexLineSkipReason(std::string_view line);
