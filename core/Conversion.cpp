/*
 * Runs a conversion in either direction through one template: the reader loads the whole input
 * into pages, the lines it passed over decide whether to go on, and the writer then writes the
 * pages one by one. The decisions come before the writer exists, so stopping there cannot touch
 * the output. An optional progress object follows both halves, and its cancel checks leave by
 * exception.
 */
#include "core/Conversion.h"

#include "core/HexFile.h"
#include "core/S3File.h"
#include "runtime/Exception.h"
#include "runtime/Strings.h"

#include <new>

#include <utility>

namespace {

// Opens and loads the reader; memory that runs out on the way is said with the file's name.
template <typename TReader> bool OpenReader(TReader& reader, const std::string& inputPath)
{
    try {
        return reader.Open();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Not enough memory to load \"" + EscapeControlCharacters(inputPath) +
                           "\"");
    }
}

template <typename TReader, typename TWriter>
TConversionResult Convert(const std::string& inputPath, const std::string& outputPath,
                          const TConversionOptions& options,
                          bool (*isOtherFormatLine)(std::string_view))
{
    // Starts out as NoInput, which is what the return after a failed Open reports.
    TConversionResult result;
    TReader reader(inputPath);
    if (options.InputIsStandard)
        reader.UseStandardStreams();
    reader.CountOtherFormatLines(isOtherFormatLine);
    TConversionProgress* const progress = options.Progress;
    if (progress) {
        if (!options.InputIsStandard)
            progress->InputSize = InputFileSize(inputPath);
        reader.ReportProgress(progress);
    }
    if (!OpenReader(reader, inputPath))
        return result;
    if (progress) {
        // Shows the reading as complete, whatever the reader last reported.
        progress->BytesRead = progress->InputSize.load();
        progress->PageCount = reader.PageCount();
        progress->Writing = true;
        progress->CheckCancelled();
    }
    // Moved out before any return, so every later outcome carries the lines. From here on they
    // must be looked up in result, not in the reader's report.
    result.SkippedLines = std::move(reader.Report().SkippedLines);
    // Both conditions are needed: an empty input has no records either, but skipped no line, and
    // converts. Tested before the policy, so a file of the wrong format is named as such under
    // Refuse too.
    if (reader.Report().DataRecordLines == 0 && !result.SkippedLines.Empty()) {
        result.Outcome = TConversionResult::TOutcome::NoRecords;
        result.HoldsOtherFormat = reader.Report().OtherFormatLines > 0;
        return result;
    }
    if (options.SkippedLinePolicy == TSkippedLinePolicy::Refuse && !result.SkippedLines.Empty()) {
        result.Outcome = TConversionResult::TOutcome::Refused;
        return result;
    }
    TWriter writer(outputPath);
    if (options.OutputIsStandard)
        writer.UseStandardStreams();
    writer.File().ReplaceExisting = options.ReplaceExisting;
    writer.WriteOptions.RecordSize = options.RecordSize;
    writer.WriteOptions.StartAddress = reader.Report().StartAddress;
    writer.WriteOptions.WriteStartAddress = options.WriteStartAddress;
    writer.Rewrite();
    const std::int32_t pageCount = reader.PageCount();
    for (std::int32_t index = 0; index < pageCount; ++index) {
        if (progress) {
            // Holds the pages finished before this one. Relaxed order is enough for a plain
            // counter.
            progress->PagesWritten.store(index, std::memory_order_relaxed);
            progress->CheckCancelled();
        }
        writer.WritePage(*reader.GetPage(index));
    }
    // Last chance to cancel: the loop checks only before a page, and Close completes the output.
    if (progress)
        progress->CheckCancelled();
    writer.Close();
    result.Outcome = TConversionResult::TOutcome::Done;
    return result;
}

} // namespace

TConversionResult RunConversion(TDirection direction, const std::string& inputPath,
                                const std::string& outputPath, const TConversionOptions& options)
{
    // The line test passed along is for the format the reader does not read.
    if (direction == TDirection::HexToSRec)
        return Convert<THexFile, TS3File>(inputPath, outputPath, options, IsSRecordLine);
    return Convert<TS3File, THexFile>(inputPath, outputPath, options, IsHexRecordLine);
}

// Every outcome but Done becomes false, including Refused when the options ask for that policy.
bool ConvertFile(TDirection direction, const std::string& inputPath, const std::string& outputPath,
                 const TConversionOptions& options)
{
    return RunConversion(direction, inputPath, outputPath, options).Outcome ==
           TConversionResult::TOutcome::Done;
}
