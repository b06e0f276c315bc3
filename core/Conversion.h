// The one conversion sequence, shared by every front end.
#pragma once

#include "core/SingleRecord.h"

#include <cstdint>
#include <string>

// 1: Intel HEX to S-records; 2: S-records to Intel HEX.
enum class TDirection { HexToSRec = 1, SRecToHex = 2 };

// What a front end may choose beyond the two files. The defaults are the window's conversion.
struct TConversionOptions {
    // Data bytes per written record: 1 to THexFile::MaxRecordSize for Intel HEX, 1 to
    // TS3File::MaxRecordSize for S-records.
    std::int32_t RecordSize = RecordDataSize;
    // Read the process's standard input instead of the input path; the path only names it.
    bool InputIsStandard = false;
    // Write the process's standard output instead of the output path: nothing is replaced.
    bool OutputIsStandard = false;
};

// Loads the whole input with the direction's reader, then writes every page, in the order the
// reader built them, with the direction's writer, and closes the output. The writer is released
// before the reader. Answers false, with nothing written, when no input file exists when it is
// opened. Input/output and conversion failures pass as exceptions; the output is then abandoned
// and any file that was there stays as it was. The input is closed last, as the reader is
// released; a failure to close it is not reported, since the whole input was read and nothing of
// it is written back: the output is complete.
bool ConvertFile(TDirection direction, const std::string& inputPath, const std::string& outputPath,
                 const TConversionOptions& options = {});
