#include "core/ImageFile.h"

#include "core/HexFile.h"
#include "core/S3File.h"
#include "runtime/Exception.h"
#include "runtime/FileSystem.h"
#include "runtime/TextFile.h"

#include <utility>

namespace {

bool IsBlank(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// An S-record line that cannot be converted is a line of that format all the same.
bool IsSRecord(TSRec& record, std::string_view line)
{
    try {
        return record.Parse(line);
    } catch (const EConvertError&) {
        return true;
    }
}

template <typename TReader>
bool LoadWith(const std::string& path, TImageFile& image)
{
    TReader reader(path);
    if (!reader.Open())
        return false;
    image.Pages = std::move(reader.Pages);
    image.RecordCounts = reader.RecordCounts;
    image.StartRecords = std::move(reader.StartRecords);
    image.SkippedLines = std::move(reader.SkippedLines);
    return true;
}

} // namespace

TFileFormat DetectFormat(const std::string& path)
{
    TTextFile file(path);
    file.Reset();
    THexRec hexRecord;
    TSRec sRecord;
    while (!file.Eof()) {
        const std::string_view line = file.ReadLn();
        if (file.LineTooLong())
            continue;
        if (hexRecord.Parse(line))
            return TFileFormat::IntelHex;
        if (IsSRecord(sRecord, line))
            return TFileFormat::SRecord;
    }
    return TFileFormat::None;
}

bool LoadImageFile(const std::string& path, TImageFile& image)
{
    if (!FileExists(path))
        return false;
    image = TImageFile{};
    image.Format = DetectFormat(path);
    switch (image.Format) {
    case TFileFormat::IntelHex:
        image.HasText = true;
        return LoadWith<THexFile>(path, image);
    case TFileFormat::SRecord:
        image.HasText = true;
        return LoadWith<TS3File>(path, image);
    case TFileFormat::None:
        break;
    }
    TTextFile file(path);
    file.Reset();
    while (!file.Eof() && !image.HasText)
        image.HasText = !IsBlank(file.ReadLn());
    return true;
}
