// A whole Intel HEX to S-record conversion over arbitrary input bytes, onto an existing output.
// Reading our own output back with the S-record reader must give the input's image again: the same
// (address, byte) pairs, page by page in list order, and its start address; an input of lines but
// no record is refused. The conversion reports exactly the lines the reader read past, and leaves
// the output and nothing else beside the input.
// Helper threads change nothing: one thread and several give the same outcome.
#include "FuzzSupport.h"
#include "ImageModel.h"

#include "core/Conversion.h"
#include "core/HexFile.h"
#include "core/S3File.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = AsText(data, size);
    const std::string input = ScratchFile("in.hex");
    const std::string output = ScratchFile("out.s19");
    WriteWholeFile(input, bytes);
    WriteWholeFile(output, "an earlier output\r\n");
    CheckThreadsChangeNothing(TDirection::HexToSRec, input, "an earlier output\r\n");

    TAddressedBytes image;
    {
        THexFile reader(input);
        Check(reader.Open(), "the input opens");
        image = CheckedImage(reader.Pages(), LineCount(bytes));
    }
    const TConversionResult result = RunConversion(TDirection::HexToSRec, input, output);
    const THexModel model = ModelHexLoad(bytes);
    const bool refused = HoldsNoData(model);
    Check(result.Outcome == (refused ? TConversionResult::TOutcome::NoRecords
                                     : TConversionResult::TOutcome::Done),
          "the conversion runs unless no data record could be read");
    CheckSkippedLines(result.SkippedLines, model.SkippedLines);
    Check(ScratchEntries() == std::vector<std::string>{"in.hex", "out.s19"},
          "no temporary file is left");
    Check(ReadWholeFile(input) == bytes, "the input is unchanged");
    if (refused) {
        Check(ReadWholeFile(output) == "an earlier output\r\n",
              "a refused conversion leaves the earlier output as it was");
        return 0;
    }

    const std::string written = ReadWholeFile(output);
    Check(EveryLineEndsWithCrLf(written), "every output line ends with CR LF");
    TS3File back(output);
    Check(back.Open(), "the output opens");
    Check(CheckedImage(back.Pages(), LineCount(written)) == image,
          "the output reads back as the input's image");
    Check(back.Report().StartAddress == model.StartAddress.value_or(0),
          "the S7 record carries the start address, or 0");
    return 0;
}
