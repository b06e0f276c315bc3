#include "core/Conversion.h"

#include "core/HexFile.h"
#include "core/S3File.h"

namespace {

template <typename TReader, typename TWriter>
bool Convert(const std::string& inputPath, const std::string& outputPath,
             const TConversionOptions& options)
{
    TReader reader(inputPath);
    if (options.InputIsStandard)
        reader.UseStandardStreams();
    if (!reader.Open())
        return false;
    TWriter writer(outputPath);
    if (options.OutputIsStandard)
        writer.UseStandardStreams();
    writer.RecordSize = options.RecordSize;
    writer.Rewrite();
    const std::int32_t pageCount = reader.PageCount();
    for (std::int32_t index = 0; index < pageCount; ++index)
        writer.WritePage(*reader.GetPage(index));
    writer.Close();
    return true;
}

} // namespace

bool ConvertFile(TDirection direction, const std::string& inputPath, const std::string& outputPath,
                 const TConversionOptions& options)
{
    if (direction == TDirection::HexToSRec)
        return Convert<THexFile, TS3File>(inputPath, outputPath, options);
    return Convert<TS3File, THexFile>(inputPath, outputPath, options);
}
