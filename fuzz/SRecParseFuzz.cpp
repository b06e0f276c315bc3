// The S-record parser over arbitrary lines, one record object for every line of the input. A line
// whose count leaves no room for its checksum raises the number-conversion error: that is an
// expected outcome, with a fixed message. An accepted record must format back to exactly its line
// (upper-cased), which checks type, count, address, data and checksum together.
#include "FuzzSupport.h"

#include "core/S3File.h"
#include "runtime/Exception.h"
#include "runtime/Strings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TSRec record;
    for (const std::string& line : SplitAtLineFeeds(AsText(data, size))) {
        bool accepted = false;
        try {
            accepted = record.Parse(line);
        } catch (const EConvertError& error) {
            Check(error.Message == "'$' is not a valid integer value", "conversion error message");
            continue;
        }
        if (!accepted)
            continue;
        Check(record.RecType >= 1 && record.RecType <= 9, "type in 1..9");
        Check(record.Count >= 0 && record.Count <= 252, "count in 0..252");
        Check(record.FormatLine() == UpperCase(line),
              "an accepted record formats back to its line");
    }
    return 0;
}
