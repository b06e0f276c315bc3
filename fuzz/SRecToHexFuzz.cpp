// A whole S-record to Intel HEX conversion over arbitrary input bytes, onto an existing output.
// Reading our own output back with the Intel HEX reader must give the input's image again: the
// same (address, byte) pairs, page by page in list order, and its start address unless it is 0;
// the conversion reports exactly the lines the reader read past. An input that raises the
// conversion error ends the run before the output is touched: the earlier output stays byte for
// byte, as it does for an input of lines but no record, which is refused.
// Helper threads change nothing: one thread and several give the same outcome.
#include "FuzzSupport.h"
#include "ImageModel.h"

#include "core/Conversion.h"
#include "core/HexFile.h"
#include "core/S3File.h"
#include "runtime/Exception.h"

namespace {

const std::string_view EarlierOutput = "an earlier output\r\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = AsText(data, size);
    const std::string input = ScratchFile("in.s19");
    const std::string output = ScratchFile("out.hex");
    WriteWholeFile(input, bytes);
    WriteWholeFile(output, EarlierOutput);
    CheckThreadsChangeNothing(TDirection::SRecToHex, input, EarlierOutput);

    TAddressedBytes image;
    bool raises = false;
    {
        TS3File reader(input);
        try {
            Check(reader.Open(), "the input opens");
        } catch (const EConvertError&) {
            raises = true;
        }
        image = CheckedImage(reader.Pages(), LineCount(bytes));
    }
    bool converted = false;
    TConversionResult result;
    try {
        result = RunConversion(TDirection::SRecToHex, input, output);
        converted = result.Outcome == TConversionResult::TOutcome::Done;
    } catch (const EConvertError&) {
        Check(raises, "the conversion raises only where the load does");
    }
    Check(ScratchEntries() == std::vector<std::string>{"in.s19", "out.hex"},
          "no temporary file is left");
    Check(ReadWholeFile(input) == bytes, "the input is unchanged");
    if (raises) {
        Check(!converted && ReadWholeFile(output) == EarlierOutput,
              "a failed conversion leaves the earlier output as it was");
        return 0;
    }
    const TSRecModel model = ModelSRecLoad(bytes);
    CheckSkippedLines(result.SkippedLines, model.SkippedLines);
    if (HoldsNoData(model)) {
        Check(result.Outcome == TConversionResult::TOutcome::NoRecords &&
                  ReadWholeFile(output) == EarlierOutput,
              "an input of lines but no record is refused and the earlier output kept");
        return 0;
    }
    Check(converted, "the conversion runs");

    const std::string written = ReadWholeFile(output);
    Check(EveryLineEndsWithCrLf(written), "every output line ends with CR LF");
    Check(written.ends_with(":00000001FF\r\n"), "the output ends with the end-of-file record");
    THexFile back(output);
    Check(back.Open(), "the output opens");
    Check(CheckedImage(back.Pages(), LineCount(written)) == image,
          "the output reads back as the input's image");
    const std::uint32_t start = model.StartAddress.value_or(0);
    const std::optional<std::uint32_t> carried = back.Report().StartAddress;
    Check(carried.has_value() == (start != 0) && carried.value_or(0) == start,
          "the start address is carried, unless it is 0");
    return 0;
}
