#include "ImageModel.h"

#include "core/HexFile.h"
#include "core/S3File.h"
#include "runtime/Exception.h"

#include <cstring>

namespace {

void AppendRecordBytes(TAddressedBytes& image, std::uint32_t address, const TSingleRecord& record)
{
    for (std::int32_t i = 0; i < record.Count; ++i)
        image.emplace_back(address + static_cast<std::uint32_t>(i), record.Data[i]);
}

} // namespace

// Written with plain pointers: lines can be long, and this stays fast even where the library's
// inline functions are instrumented for fuzzing.
std::vector<std::string> ModelLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    const char* next = bytes.data();
    const char* const end = next + bytes.size();
    while (next != end && *next != '\x1A') {
        const auto* lf = static_cast<const char*>(std::memchr(next, '\n', end - next));
        const char* lineEnd = lf ? lf : end;
        std::string line(static_cast<std::size_t>(lineEnd - next), '\0');
        char* kept = line.data();
        for (; next != lineEnd; ++next) {
            if (*next != '\r')
                *kept++ = *next;
        }
        line.resize(static_cast<std::size_t>(kept - line.data()));
        lines.push_back(std::move(line));
        if (lf)
            ++next;
    }
    return lines;
}

TAddressedBytes ModelHexImage(std::string_view bytes)
{
    TAddressedBytes image;
    THexRec record;
    std::uint32_t upper = 0;
    for (const std::string& line : ModelLines(bytes)) {
        if (!record.Parse(line))
            continue;
        if (record.RecType == 0)
            AppendRecordBytes(image, (upper << 16) + record.Address, record);
        else if (record.RecType == 4 && record.Count >= 2)
            upper = record.Data[0] * 256u + record.Data[1];
        else if (record.RecType == 1)
            break;
    }
    return image;
}

TSRecModel ModelSRecImage(std::string_view bytes)
{
    TSRecModel model;
    TSRec record;
    std::int64_t lineNumber = 0;
    for (const std::string& line : ModelLines(bytes)) {
        ++lineNumber;
        try {
            if (!record.Parse(line))
                continue;
        } catch (const EConvertError&) {
            model.ErrorLine = lineNumber;
            break;
        }
        if (record.RecType >= 1 && record.RecType <= 3)
            AppendRecordBytes(model.Image, record.Address, record);
    }
    return model;
}
