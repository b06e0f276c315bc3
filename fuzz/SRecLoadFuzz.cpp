// A whole S-record load: the input's bytes as a file, opened and loaded into a memory image. Every
// page must keep the page invariants, the image must hold every S1, S2 and S3 data byte of the
// file at its address, in file order, and the load reports exactly the lines it read past. A line
// that raises the conversion error ends the load there: the error names the file and that line,
// and the pages committed before it stay, so the image is then a beginning of what the lines
// before it hold.
#include "FuzzSupport.h"
#include "ImageModel.h"

#include "core/S3File.h"
#include "runtime/Exception.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = AsText(data, size);
    const std::string path = ScratchFile("in.s19");
    WriteWholeFile(path, bytes);
    const TSRecModel model = ModelSRecLoad(bytes);

    TS3File file(path);
    std::int64_t errorLine = 0;
    try {
        Check(file.Open(), "an existing file opens");
    } catch (const EConvertError& error) {
        Check(error.FileName == path, "the conversion error names the file");
        errorLine = error.Line;
    }
    Check(errorLine == model.ErrorLine, "the load stops at the line that raises");
    Check(file.Mode() == fmInput, "open for reading after Open");
    const TAddressedBytes image = CheckedImage(file.Pages(), LineCount(bytes));
    if (errorLine == 0) {
        Check(image == model.Image, "every data byte at its address, in file order");
        CheckSkippedLines(file.Report().SkippedLines, model.SkippedLines);
        Check(file.Report().StartAddress == model.StartAddress, "the last start record's address");
    } else {
        Check(image.size() <= model.Image.size() &&
                  std::equal(image.begin(), image.end(), model.Image.begin()),
              "the pages committed before the error hold the first data bytes");
    }
    return 0;
}
