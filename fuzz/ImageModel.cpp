#include "ImageModel.h"

#include "core/HexFile.h"
#include "core/S3File.h"
#include "runtime/Exception.h"
#include "runtime/TextFile.h"

#include <algorithm>
#include <cstring>
#include <utility>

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
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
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

THexModel ModelHexLoad(std::string_view bytes)
{
    THexModel model;
    THexRec record;
    std::uint32_t extension = 0;
    std::int64_t lineNumber = 0;
    bool ended = false;
    bool universalHex = false;
    std::int64_t firstAfterEnd = 0;
    for (const std::string& line : ModelLines(bytes)) {
        ++lineNumber;
        if (ended) {
            if (firstAfterEnd == 0 && !IsBlankLine(line))
                firstAfterEnd = lineNumber;
            continue;
        }
        if (line.size() > TTextFile::LongestLine) {
            model.SkippedLines.push_back(lineNumber);
            continue;
        }
        bool readPast = false;
        const bool parsed = record.Parse(line);
        if (!parsed) {
            readPast = !IsBlankLine(line);
        } else if (record.RecType == 0) {
            AppendRecordBytes(model.Image, extension + record.Address, record);
            ++model.DataRecordLines;
        } else if (record.RecType == 1) {
            ended = true;
        } else if (record.RecType == 2 || record.RecType == 4) {
            const std::uint32_t value = record.Data[0] * 256u + record.Data[1];
            if (record.Count >= 2)
                extension = record.RecType == 2 ? value * 16 : value << 16;
            else
                readPast = true;
        } else {
            readPast = record.RecType != 3 && record.RecType != 5;
            if (!readPast && record.Count == 4) {
                const std::uint32_t high = record.Data[0] * 256u + record.Data[1];
                const std::uint32_t low = record.Data[2] * 256u + record.Data[3];
                model.StartAddress = record.RecType == 3 ? high * 16 + low : high << 16 | low;
            }
        }
        Check(HexLineSkipReason(line).empty() != readPast,
              "a reason is given exactly for a line read past");
        if (parsed && record.RecType >= 0x0A && record.RecType <= 0x0D) {
            // the records of a universal hex: one report, at the first
            if (!std::exchange(universalHex, true))
                model.SkippedLines.push_back(lineNumber);
        } else if (readPast) {
            model.SkippedLines.push_back(lineNumber);
        } else if (parsed) {
            ++model.RecordLines;
            if (line.size() > 1 + 2 * (5 + static_cast<std::size_t>(record.Count)))
                model.SkippedLines.push_back(lineNumber); // characters after the checksum
        }
    }
    if (firstAfterEnd > 0)
        model.SkippedLines.push_back(firstAfterEnd);
    else if (!ended && model.RecordLines > 0)
        model.SkippedLines.push_back(0); // no end-of-file record
    return model;
}

TSRecModel ModelSRecLoad(std::string_view bytes)
{
    TSRecModel model;
    TSRec record;
    std::int64_t lineNumber = 0;
    for (const std::string& line : ModelLines(bytes)) {
        ++lineNumber;
        if (line.size() > TTextFile::LongestLine) {
            model.SkippedLines.push_back(lineNumber);
            continue;
        }
        bool readPast = false;
        try {
            if (!record.Parse(line)) {
                const bool header =
                    line.size() >= 2 && (line[0] == 'S' || line[0] == 's') && line[1] == '0';
                readPast = !IsBlankLine(line) && !header;
                if (header && IsSRecordLine(line))
                    ++model.RecordLines;
            } else if (record.RecType >= 1 && record.RecType <= 3) {
                AppendRecordBytes(model.Image, record.Address, record);
                ++model.RecordLines;
                ++model.DataRecordLines;
            } else {
                readPast = record.RecType == 4;
                model.RecordLines += readPast ? 0 : 1;
                if (record.RecType >= 7 && record.RecType <= 9)
                    model.StartAddress = record.Address;
            }
        } catch (const EConvertError&) {
            model.ErrorLine = lineNumber;
            break;
        }
        Check(SRecLineSkipReason(line).empty() != readPast,
              "a reason is given exactly for a line read past");
        if (readPast)
            model.SkippedLines.push_back(lineNumber);
    }
    return model;
}

void CheckSkippedLines(const TSkippedLines& report, const std::vector<std::int64_t>& expected)
{
    Check(report.Count() == static_cast<std::int64_t>(expected.size()),
          "every line read past is counted");
    const auto& kept = report.KeptLines();
    Check(kept.size() == std::min(expected.size(), TSkippedLines::KeptLimit),
          "the first lines read past are kept");
    for (std::size_t k = 0; k < kept.size(); ++k) {
        Check(kept[k].Line == expected[k], "a kept line is the line read past");
        Check(!kept[k].Reason.empty(), "a kept line has its reason");
    }
}
