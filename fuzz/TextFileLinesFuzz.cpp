// The text file's line reader over arbitrary bytes, compared with a plain model of the line rules.
//
// The first input byte is a control byte: when its low bit is set, the file starts with a run of
// filler characters so that the rest of the input straddles the end of the reader's buffer, at a
// distance the control byte's other bits choose. Every later byte is file content.
#include "FuzzSupport.h"
#include "ImageModel.h"

#include "runtime/TextFile.h"

namespace {

std::string FileContent(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return {};
    const std::uint8_t control = data[0];
    std::string content;
    if (control & 1)
        content.assign(TTextFile::BufferSize - (control >> 1), 'x');
    content.append(AsText(data + 1, size - 1));
    return content;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string content = FileContent(data, size);
    const std::string path = ScratchFile("lines.txt");
    WriteWholeFile(path, content);

    TTextFile file(path);
    file.Reset();
    std::vector<std::string> lines;
    std::string line;
    while (!file.Eof()) {
        file.ReadLn(line);
        lines.push_back(line);
        Check(file.LineNumber() == static_cast<std::int64_t>(lines.size()), "line number counts lines");
    }
    Check(file.Eof(), "the end of the input stays the end");
    file.Close();
    Check(lines == ModelLines(content), "lines follow the line rules");
    return 0;
}
