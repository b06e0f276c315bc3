// The half of a record file that does not depend on its format: THexFile and TS3File each hold one.
#pragma once

#include "core/ConversionProgress.h"
#include "core/FileMode.h"
#include "core/MemPage.h"
#include "core/SingleRecord.h"
#include "core/SkippedLines.h"
#include "runtime/TextFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a load read besides the data.
struct TLoadReport {
    // The valid records by type, and the start address records in file order.
    TRecordCounts RecordCounts{};
    std::vector<TStartRecord> StartRecords;
    // The lines read past, with their reasons.
    TSkippedLines SkippedLines;
    // How many lines were records the load uses. None in a file that holds lines means the file
    // is not of this format.
    std::int64_t RecordLines = 0;
    // How many of them were data records. None in a file that had lines read past means no data
    // could be read, whatever other records the file holds.
    std::int64_t DataRecordLines = 0;
    // How many lines read past were records of another format (see
    // TRecordFile::IsOtherFormatLine): a file given to the wrong reader.
    std::int64_t OtherFormatLines = 0;
    // Where execution starts: the last start address record's, none without one.
    std::optional<std::uint32_t> StartAddress;
};

// How a record file writes, set before Rewrite.
struct TRecordWriteOptions {
    // Data bytes per written record, 1 to the format's MaxRecordSize; the last record of a page
    // holds the rest.
    std::int32_t RecordSize = RecordDataSize;
    // Where execution starts, written as the format's Close says unless WriteStartAddress is
    // false.
    std::optional<std::uint32_t> StartAddress;
    bool WriteStartAddress = true;
};

// A text file of records, its memory image and what its last load found, with the steps of
// opening, loading, writing and closing that both formats take alike. The format's class reads
// and writes the records; this one knows no record.
class TRecordFile {
public:
    // Why a load of this format reads a line past, in plain words (HexLineSkipReason,
    // SRecLineSkipReason).
    using TLineSkipReason = std::string (*)(std::string_view line);

    TRecordFile(std::string fileName, TLineSkipReason lineSkipReason);
    TRecordFile(const TRecordFile&) = delete;
    TRecordFile& operator=(const TRecordFile&) = delete;
    // Closes an input. An output that was not closed is abandoned: a file without its end record
    // must never look complete, so the target stays as it was.
    ~TRecordFile();

    // Opens the existing file for reading and loads it with load(); false, with nothing opened
    // and nothing loaded, when no file exists. A File already open for reading (handed over with
    // TakeOver) is loaded from where it stands.
    template <typename TLoad> bool Open(TLoad&& load)
    {
        if (!OpenInput())
            return false;
        load();
        return true;
    }
    // Forgets what the last load found, and starts the page assembly: the start of a load.
    void StartLoad(TPageAssembler& assembler);
    // Reads the next line that can be a record into line; false at the end of the file. A line
    // too long to be a record is reported and read past.
    bool ReadLine(std::string_view& line)
    {
        while (!File.Eof()) {
            line = File.ReadLn();
            if (Progress)
                NoteProgress(line.size());
            if (!File.LineTooLong())
                return true;
            Report.SkippedLines.Add(File.LineNumber(),
                                    [] { return std::string(SkipReason::TooLong); });
        }
        return false;
    }
    // Reports the line just read as read past, with the format's reason, and counts it when
    // IsOtherFormatLine finds it a record of the other format.
    void NoteSkipped(std::string_view line);

    // Counts a line read for Progress, and stops the load when it is cancelled.
    void NoteProgress(std::size_t lineLength)
    {
        ProgressBytes += lineLength + 1;
        if ((File.LineNumber() & ProgressLineMask) == 0)
            PublishProgress();
    }
    // Tells Progress the bytes counted so far; raises EConversionCancelled when it is cancelled.
    void PublishProgress();

    // Starts the output; the target is replaced only by Close.
    void StartOutput();
    bool IsWriting() const { return Mode == fmOutput; }
    // Closes the file, an output after the format has written its end; nothing when closed.
    void Close();

    TTextFile File;
    const std::string FileName;
    TFileMode Mode = fmClosed;
    TMemPageList Pages;
    const std::int32_t PageSize = PageCapacity;
    TLoadReport Report;
    // When set before Open, the load counts in Report.OtherFormatLines the lines it read past that
    // this test finds to be records of another format.
    bool (*IsOtherFormatLine)(std::string_view line) = nullptr;
    // When set, a load counts the bytes it reads there and looks for a cancel every
    // ProgressLineMask + 1 lines.
    TConversionProgress* Progress = nullptr;

private:
    static constexpr std::int64_t ProgressLineMask = 8191;
    std::uint64_t ProgressBytes = 0;

    // Opens the file for reading unless it is open for reading already; false when no file exists.
    bool OpenInput();

    const TLineSkipReason LineSkipReason;
};
