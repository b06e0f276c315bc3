// A whole Intel HEX load: the input's bytes as a file, opened and loaded into a memory image. Every
// page must keep the page invariants, and the image, page by page in list order, must hold every
// data byte of the file at its address, in file order; the load reports exactly the lines it read
// past.
#include "FuzzSupport.h"
#include "ImageModel.h"

#include "core/HexFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = AsText(data, size);
    const std::string path = ScratchFile("in.hex");
    WriteWholeFile(path, bytes);

    THexFile file(path);
    Check(file.Open(), "an existing file opens");
    Check(file.Mode() == fmInput, "open for reading after Open");
    const THexModel model = ModelHexLoad(bytes);
    Check(CheckedImage(file.Pages(), LineCount(bytes)) == model.Image,
          "every data byte at its address, in file order");
    CheckSkippedLines(file.Report().SkippedLines, model.SkippedLines);
    Check(file.Report().StartAddress == model.StartAddress, "the last start record's address");
    return 0;
}
