// Writes an image as Intel HEX, S-records or a raw binary, in ascending address order, streamed:
// the memory it takes does not grow with the image's span.
#pragma once

#include "core/Image.h"
#include "core/SRecord.h"
#include "core/SingleRecord.h"
#include "runtime/TextFile.h"

#include <cstdint>
#include <optional>
#include <string>

enum class TImageFormat { IntelHex, SRecord, Binary };

struct TImageWriteOptions {
    TImageFormat Format = TImageFormat::IntelHex;
    // Data bytes per record: 1 to 255 for Intel HEX, up to 255 less the address and checksum
    // bytes for S-records (MaxSRecordSize).
    std::int32_t RecordSize = RecordDataSize;
    TSRecordType SRecordType = TSRecordType::S3;
    // Text of an S0 header record, if any: at most MaxHeaderSize bytes.
    std::optional<std::string> Header;
    // Whether S-records get a count record (S5, or S6 past 0xFFFF records) after the data.
    bool CountRecord = false;
    // Whether the start address is written: a 05 record in Intel HEX when it is there and not 0,
    // the termination record (S7, S8 or S9, holding the start address or 0) in S-records.
    bool WriteStartAddress = true;
    // Where a binary starts; the image's lowest address when none.
    std::optional<std::uint32_t> BinaryFrom;
    // The byte a binary has where the image holds nothing.
    std::uint8_t GapFill = 0xFF;
};

// Checks that image can be written with options: the addresses and the start address fit the
// S-record type, the count fits an S6 record, no byte lies below BinaryFrom. Raises EImageError
// saying what does not fit.
void CheckImageWritable(const TImage& image, const TImageWriteOptions& options);

// Checks the image (CheckImageWritable), then writes it to file, which is bound to its target
// and not open: Rewrite, the records or bytes, Close. Intel HEX takes the image shape
// (ImageHexShape): no address record below 64 KiB, no record across a 64 KiB boundary; both
// formats cut each run of consecutive addresses into records from its start, as objcopy does. Every
// failure raises, and the file's target then stays as it was.
void WriteImage(const TImage& image, TTextFile& file, const TImageWriteOptions& options);
