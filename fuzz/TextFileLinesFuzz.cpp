// The text file's line reader over arbitrary bytes, compared with a plain model of the line rules.
//
// The first input byte is a control byte: when its low bit is set, the file starts with a run of
// filler characters so that the rest of the input straddles the end of the reader's buffer, at a
// distance the control byte's other bits choose. Every later byte is file content.
#include "FuzzSupport.h"
#include "ImageModel.h"

#include "runtime/StreamBuffers.h"
#include "runtime/TextFile.h"

namespace {

std::string FileContent(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return {};
    const std::uint8_t control = data[0];
    std::string content;
    if (control & 1)
        content.assign(TStreamBuffers::BufferSize - (control >> 1), 'x');
    content.append(AsText(data + 1, size - 1));
    return content;
}

// The lines as the text file gives them: a line longer than it keeps is cut to that length.
std::vector<std::string> KeptLines(std::vector<std::string> lines)
{
    for (std::string& line : lines) {
        if (line.size() > TTextFile::LongestLine)
            line.resize(TTextFile::LongestLine);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string content = FileContent(data, size);
    const std::string path = ScratchFile("lines.txt");
    WriteWholeFile(path, content);

    const std::vector<std::string> model = ModelLines(content);
    TTextFile file(path);
    file.Reset();
    std::vector<std::string> lines;
    std::string line;
    while (!file.Eof()) {
        file.ReadLn(line);
        Check(lines.size() < model.size() &&
                  file.LineTooLong() == (model[lines.size()].size() > TTextFile::LongestLine),
              "a line is cut exactly when it is too long");
        lines.push_back(line);
        Check(file.LineNumber() == static_cast<std::int64_t>(lines.size()),
              "line number counts lines");
    }
    Check(file.Eof(), "the end of the input stays the end");
    file.Close();
    Check(lines == KeptLines(model), "lines follow the line rules");
    return 0;
}
