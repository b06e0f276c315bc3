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
    // SkippedLines then reports every line the load read past (see SRecLineSkipReason).
    bool Open();
    // Binds the file to the process's standard streams: Open then reads standard input, and
    // Rewrite writes standard output. FileName only names the file.
    void UseStandardStreams() { Core.File.AssignStandardStreams(); }
    std::int32_t PageCount() const { return Core.Pages.Count(); }
    const TMemPage* GetPage(std::int32_t index) const { return Core.Pages.GetPage(index); }
    // Starts the output; the target is replaced only by Close. Always true.
    bool Rewrite();
    // Writes the page's used bytes as S3 records of at most RecordSize bytes. False, with
    // nothing written, unless open for writing.
    bool WritePage(const TMemPage& page);
    // An output gets its S7 termination record, which holds StartAddress, or 0 when there is none;
    // then the file is closed. Loaders such as OpenOCD refuse S-records without one. An output
    // destroyed without Close is abandoned (see TRecordFile).
    void Close();
    // The most data bytes a written S3 record can hold.
    static constexpr std::int32_t MaxRecordSize = MaxSRecordSize(TSRecordType::S3);

    // The file, its memory image and its load report; the names below are its members.
    TRecordFile Core;
    TTextFile& File = Core.File;
    const std::string& FileName = Core.FileName;
    TFileMode& Mode = Core.Mode;
    TMemPageList& Pages = Core.Pages;
    const std::int32_t& PageSize = Core.PageSize;
    // The valid records of the last load by type (type 0, the header, included), and its start
    // address records (types 7, 8 and 9).
    TRecordCounts& RecordCounts = Core.RecordCounts;
    std::vector<TStartRecord>& StartRecords = Core.StartRecords;
    TSkippedLines& SkippedLines = Core.SkippedLines;
    // The lines that were header, data, count and termination records.
    std::int64_t& RecordLines = Core.RecordLines;
    std::int64_t& DataRecordLines = Core.DataRecordLines;
    bool (*&IsOtherFormatLine)(std::string_view line) = Core.IsOtherFormatLine;
    std::int64_t& OtherFormatLines = Core.OtherFormatLines;
    // A load sets it from the address of the last S7, S8 or S9 record. A writer puts it in its S7
    // record. Without WriteStartAddress the writer writes no S7 record at all, as before it wrote
    // any.
    std::optional<std::uint32_t>& StartAddress = Core.StartAddress;
    bool& WriteStartAddress = Core.WriteStartAddress;
    std::int32_t& RecordSize = Core.RecordSize;

private:
    void Load();
    void LoadRecords();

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
