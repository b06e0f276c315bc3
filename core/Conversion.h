// The one conversion sequence, shared by every front end.
#pragma once

#include "core/ConversionProgress.h"
#include "core/SingleRecord.h"
#include "core/SkippedLines.h"

#include <cstdint>
#include <string>

// The two conversions, numbered as the window tags its panels' buttons: the upper panel's 1,
// the lower panel's 2.
enum class TDirection { HexToSRec = 1, SRecToHex = 2 };

// What a conversion does when its reader read lines past.
enum class TSkippedLinePolicy {
    Report, // converts all the same; the lines are reported
    Refuse, // stops before the output is started
};

// How a conversion ended, and what its reader found in the input.
struct TConversionResult {
    enum class TOutcome {
        Done,    // the output is written and closed
        NoInput, // no input file existed when it was opened; nothing written
        Refused, // lines were read past under TSkippedLinePolicy::Refuse; nothing written
        // lines were read past, and not one data record of the reader's format; nothing written
        NoRecords,
    };
    TOutcome Outcome = TOutcome::NoInput;
    // With NoRecords: some of the input's lines are records of the other format, so the file
    // was given to the wrong direction.
    bool HoldsOtherFormat = false;
    // Every line of the input the reader read past, also when the output was written.
    TSkippedLines SkippedLines;
};

// What a front end may choose beyond the two files. The defaults are the window's conversion.
struct TConversionOptions {
    // Data bytes per written record: 1 to THexFile::MaxRecordSize for Intel HEX, 1 to
    // TS3File::MaxRecordSize for S-records.
    std::int32_t RecordSize = RecordDataSize;
    // Read the process's standard input instead of the input path; the path only names it.
    bool InputIsStandard = false;
    // Write the process's standard output instead of the output path: nothing is replaced.
    bool OutputIsStandard = false;
    // Whether the output may replace a file that is there. When false, a file at the output path,
    // also one that appears while the conversion runs, fails it with EFileExists, and nothing is
    // replaced.
    bool ReplaceExisting = true;
    // Write the input's start address: an S7 termination record, or a 05 record before the
    // Intel HEX end-of-file record (see the writers' WriteOptions). Without it the output holds
    // the data and, for Intel HEX, the end-of-file record only.
    bool WriteStartAddress = true;
    // What to do when the reader read lines past.
    TSkippedLinePolicy SkippedLinePolicy = TSkippedLinePolicy::Report;
    // When set, the conversion tells it how far it has come and stops when it is cancelled,
    // raising EConversionCancelled with the output abandoned. Owned by the caller.
    TConversionProgress* Progress = nullptr;
};

// Loads the whole input with the direction's reader, then writes every page, in the order the
// reader built them, with the direction's writer, and closes the output. The writer is released
// before the reader. Nothing is written when no input file exists when it is opened, nor under
// TSkippedLinePolicy::Refuse when the reader read any line past, nor when the reader read lines
// past and not one data record (a file of the other format, a binary file, a file whose every data
// line is damaged, whatever header, count, address, start or end records it holds): an existing
// output then stays as it was. An empty file, a file of blank lines and one of well-formed records
// without data (an end-of-file record alone, S0 and S9) convert. Input/output and conversion
// failures pass as exceptions; the output is then abandoned and any file that was there stays as it
// was. The input is closed last, as the reader is released; a failure to close it is not reported,
// since the whole input was read and nothing of it is written back: the output is complete. Memory
// that runs out while the input is loaded raises EOutOfMemory, which names the input.
TConversionResult RunConversion(TDirection direction, const std::string& inputPath,
                                const std::string& outputPath,
                                const TConversionOptions& options = {});

// RunConversion with lines read past reported and not looked at: true when the output is
// written, false when it is not (no input file exists, or no record could be read from it).
bool ConvertFile(TDirection direction, const std::string& inputPath, const std::string& outputPath,
                 const TConversionOptions& options = {});
