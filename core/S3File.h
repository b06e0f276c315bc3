// Motorola S-record files: read S1, S2 and S3 data records; write S3 records and an S7 end.
#pragma once

#include "core/RecordFile.h"
#include "core/SRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One S-record file on disk: loads a whole file into its memory image, or writes pages as S3
// records and ends them with an S7 termination record. It writes no header or count record.
class TS3File {
public:
    explicit TS3File(std::string fileName);
    TS3File(const TS3File&) = delete;
    TS3File& operator=(const TS3File&) = delete;

    // Opens the existing file and loads it; false, with nothing opened, when no file exists. A
    // File already open for reading (handed over with TakeOver) is loaded from where it stands.
    // A conversion error while loading carries this file's name and the line where it stopped.
    // Report().SkippedLines then reports every line the load read past (see SRecLineSkipReason).
    bool Open();
    // Binds the file to the process's standard streams: Open then reads standard input, and
    // Rewrite writes standard output. FileName() only names the file.
    void UseStandardStreams() { Records.File.AssignStandardStreams(); }
    std::int32_t PageCount() const { return Records.Pages.Count(); }
    const TMemPage* GetPage(std::int32_t index) const { return Records.Pages.GetPage(index); }
    // Starts the output; the target is replaced only by Close. Always true.
    bool Rewrite();
    // Writes the page's used bytes as S3 records of at most WriteOptions.RecordSize bytes. False,
    // with nothing written, unless open for writing.
    bool WritePage(const TMemPage& page);
    // An output gets its S7 termination record, which holds StartAddress, or 0 when there is none;
    // then the file is closed. Loaders such as OpenOCD refuse S-records without one. An output
    // destroyed without Close is abandoned (see TRecordFile).
    void Close();
    // The most data bytes a written S3 record can hold.
    static constexpr std::int32_t MaxRecordSize = MaxSRecordSize(TSRecordType::S3);

    // The text file: the settings of its target (ReplaceExisting), or an input already open to
    // take over (TakeOver) before Open.
    TTextFile& File() { return Records.File; }
    const std::string& FileName() const { return Records.FileName; }
    TFileMode Mode() const { return Records.Mode; }
    // The memory image of the last load, its pages in the order they were made.
    const TMemPageList& Pages() const { return Records.Pages; }
    TMemPageList& Pages() { return Records.Pages; }
    // What the last load read besides the data: the valid records by type (type 0, the header,
    // included), the start address records (types 7, 8 and 9), the lines that were header, data,
    // count and termination records. Its StartAddress is the address of the last S7, S8 or S9
    // record.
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

    // How Rewrite, WritePage and Close write. The start address goes into the S7 record; without
    // WriteStartAddress the writer writes no S7 record at all.
    TRecordWriteOptions WriteOptions;

private:
    void Load();
    void LoadRecords();

    // The file of records, its memory image and its load report.
    TRecordFile Records;
    // From Rewrite on.
    std::optional<TSRecordWriter> Writer;
};

// Why an S-record load reads line past, in plain words: "not a record", "too short", "unknown
// record type S4", "not a hexadecimal digit in column 12", "length does not match the byte count"
// or "checksum is 3F, the record says 40". Empty when the load does not report the line: a record
// it reads (data, count and termination records), a header line (starting with S0 or s0), a blank
// line (blanks and tabs only), or a line whose count leaves no room for its checksum, which stops
// the load with a conversion error. A plain function of the line, so that the line's fate can be
// told apart from any load.
std::string SRecLineSkipReason(std::string_view line);

// True for a line that is an S-record of a known type, a header record included: a valid record,
// or one whose count leaves no room for its checksum, which is an S-record all the same.
bool IsSRecordLine(std::string_view line);
