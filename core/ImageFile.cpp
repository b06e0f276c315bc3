#include "core/ImageFile.h"

#include "core/HexFile.h"
#include "core/S3File.h"
#include "runtime/Exception.h"
#include "runtime/FileSystem.h"
#include "runtime/TextFile.h"

#include <utility>

namespace {

// An S-record line that cannot be converted is a line of that format all the same.
bool IsSRecord(TSRec& record, std::string_view line)
{
    try {
        return record.Parse(line);
    } catch (const EConvertError&) {
        return true;
    }
}

// Reads lines of file until one is a valid record of either format, and answers that format; None
// when no line is, or, unless the file canBeReadAgain (an ordinary file), none comes before the
// bytes kept for a rewind run out (see TTextFile::MaxKeptForRewind). hasText tells whether a line
// read past is not blank.
TFileFormat ReadToFirstRecord(TTextFile& file, bool canBeReadAgain, bool& hasText)
{
    THexRec hexRecord;
    TSRec sRecord;
    while (!file.Eof()) {
        const std::string_view line = file.ReadLn();
        if (file.RewindGivenUp()) {
            hasText = true;
            if (!canBeReadAgain)
                return TFileFormat::None;
        }
        if (file.LineTooLong())
            continue;
        if (hexRecord.Parse(line))
            return TFileFormat::IntelHex;
        if (IsSRecord(sRecord, line))
            return TFileFormat::SRecord;
        hasText = hasText || !IsBlankLine(line);
    }
    return TFileFormat::None;
}

// The reader takes over file, open at its first line, and loads it whole; without a file, the
// reader opens path itself.
template <typename TReader>
void LoadWith(const std::string& path, TTextFile* file, TImageFile& image)
{
    TReader reader(path);
    if (file)
        reader.File().TakeOver(*file);
    reader.Open();
    image.Pages = std::move(reader.Pages());
    TLoadReport& report = reader.Report();
    image.RecordCounts = report.RecordCounts;
    image.DataRecordLines = report.DataRecordLines;
    image.StartRecords = std::move(report.StartRecords);
    image.StartAddress = report.StartAddress;
    image.SkippedLines = std::move(report.SkippedLines);
}

} // namespace

// The lines read to tell the format are kept and read again by the format's reader: the file is
// opened and read once, which is all a pipe allows. An ordinary file whose first record comes
// after more than the bytes kept is opened again instead.
bool LoadImageFile(const std::string& path, TImageFile& image, bool fromStandardInput)
{
    if (!fromStandardInput && !FileExists(path))
        return false;
    image = TImageFile{};
    TTextFile file(path);
    if (fromStandardInput)
        file.AssignStandardStreams();
    file.ResetForRewind();
    const bool canBeReadAgain = !fromStandardInput && RegularFileSize(path).has_value();
    image.Format = ReadToFirstRecord(file, canBeReadAgain, image.HasText);
    if (image.Format == TFileFormat::None)
        return true;
    image.HasText = true;
    TTextFile* rewound = nullptr;
    if (file.RewindGivenUp()) {
        file.Close();
    } else {
        file.Rewind();
        rewound = &file;
    }
    if (image.Format == TFileFormat::IntelHex)
        LoadWith<THexFile>(path, rewound, image);
    else
        LoadWith<TS3File>(path, rewound, image);
    return true;
}
