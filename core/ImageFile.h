// A memory-image file of either format, told apart by its content.
#pragma once

#include "core/MemPage.h"
#include "core/SingleRecord.h"
#include "core/SkippedLines.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class TFileFormat { None, IntelHex, SRecord };

// A file loaded by the reader of its format, exactly as a conversion loads it.
struct TImageFile {
    TFileFormat Format = TFileFormat::None;
    TMemPageList Pages;
    TRecordCounts RecordCounts{};
    // How many data records were read (see TLoadReport::DataRecordLines).
    std::int64_t DataRecordLines = 0;
    std::vector<TStartRecord> StartRecords;
    // Where execution starts: the last start record's address, none without one.
    std::optional<std::uint32_t> StartAddress;
    // The lines the reader read past, with their reasons.
    TSkippedLines SkippedLines;
    // Whether the file holds anything but blank lines.
    bool HasText = false;
};

// Loads the file at path with the reader of its format; a file of neither format loads as an
// empty image. The file is opened and read once, from its start to its end, so that a pipe, a FIFO
// or standard input (fromStandardInput: path then only names it) loads as a file does; there the
// first record must come within TTextFile::MaxKeptForRewind bytes, else the input holds neither
// format. An ordinary file is searched to its end, and read again when its first record lies
// past that. Answers
// false when no file exists at path. Raises EInOutError when the file cannot be read, and
// EConvertError (with the file and line) when an S-record line cannot be converted.
bool LoadImageFile(const std::string& path, TImageFile& image, bool fromStandardInput = false);
