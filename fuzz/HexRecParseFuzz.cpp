// The Intel HEX record parser over arbitrary lines. One record object parses every line of the
// input in turn, as a load does, so bytes left over from earlier lines are in play. An accepted
// record must format back to the very characters it was read from (upper-cased): that checks its
// count, load offset, type, data and checksum together.
#include "FuzzSupport.h"

#include "core/HexFile.h"
#include "runtime/Strings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    THexRec record;
    for (const std::string& line : SplitAtLineFeeds(AsText(data, size))) {
        if (!record.Parse(line))
            continue;
        Check(record.Count >= 0 && record.Count <= 255, "count in 0..255");
        Check(record.Address <= 0xFFFF, "load offset in 16 bits");
        Check(record.RecType >= 0 && record.RecType <= 255, "type in 0..255");
        if (record.GetLengthField() == record.Count) {
            const auto length = 11 + 2 * static_cast<std::size_t>(record.Count);
            Check(THexFile::FormatLine(record) == UpperCase(line.substr(0, length)),
                  "an accepted record formats back to its line");
        }
    }
    return 0;
}
