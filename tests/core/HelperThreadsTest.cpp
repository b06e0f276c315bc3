// A conversion that shares its work with helper threads gives exactly what one thread gives: the
// same output bytes, or the same error on the same line with the earlier output kept.
#include "core/Conversion.h"
#include "core/HexFile.h"
#include "core/S3File.h"
#include "runtime/Exception.h"
#include "runtime/Parallelism.h"
#include "runtime/StreamBuffers.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

namespace {

struct TOutcome {
    bool Converted = false;
    std::string Output;
    std::string Error; // the message, then the file and line of a conversion error
    bool operator==(const TOutcome&) const = default;
};

void PrintTo(const TOutcome& outcome, std::ostream* out)
{
    *out << (outcome.Converted ? "converted, " : "not converted, ") << outcome.Output.size()
         << " bytes out, error \"" << outcome.Error << "\"";
}

enum class TMode { OneThread, Helpers, HelpersWithSmallBuffers };

const std::string EarlierOutput = "keep me\r\n";

TOutcome Convert(TDirection direction, const std::string& input, TMode mode)
{
    TTempDir dir;
    WriteBytes(dir.File("in"), input);
    WriteBytes(dir.File("out"), EarlierOutput);
    Parallelism::ForceOneThread(mode == TMode::OneThread);
    // some 200 buffers: lines cross them everywhere, and even a small file starts the helpers
    const std::size_t tiny = std::max<std::size_t>(61, input.size() / 200);
    TStreamBuffers::SetBufferSizeForTests(mode == TMode::HelpersWithSmallBuffers ? tiny : 0);
    TOutcome outcome;
    try {
        outcome.Converted = ConvertFile(direction, dir.File("in"), dir.File("out"));
    } catch (const EConvertError& error) {
        outcome.Error = error.Message + " at line " + std::to_string(error.Line);
    } catch (const Exception& error) {
        outcome.Error = error.Message;
    }
    Parallelism::ForceOneThread(false);
    TStreamBuffers::SetBufferSizeForTests(0);
    outcome.Output = ReadBytes(dir.File("out"));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in", "out"}));
    return outcome;
}

// Lines of every kind a reader meets, about 1.5 MB in all, so that the input and the output fill
// several buffers: data records of 0 to 255 bytes, in and out of address order; for HEX, extended
// linear address and end-of-file records in between; for S-records, S1, S2 and S3 records and
// termination records; lower-case digits, LF and CR LF line ends, blank lines, broken checksums and
// lines that are no record at all.
std::string VariedInput(TDirection direction, std::uint32_t seed)
{
    std::mt19937 random(seed);
    auto below = [&](std::uint32_t limit) { return static_cast<std::uint32_t>(random() % limit); };
    std::string text;
    std::uint32_t address = 0;
    while (text.size() < 1500 * 1000) {
        std::string line;
        const std::uint32_t kind = below(100);
        const std::uint32_t count = kind < 60 ? 16 : below(256);
        if (kind >= 90) {
            line = kind < 95 ? "" : "not a record at all";
        } else if (direction == TDirection::HexToSRec) {
            THexRec record;
            record.RecType = kind < 5 ? 4 : 0;
            record.Count = record.RecType == 4 ? 2 : static_cast<std::int32_t>(count);
            record.Address = record.RecType == 4 ? 0 : (kind < 80 ? address : below(0x10000));
            for (std::int32_t k = 0; k < record.Count; ++k)
                record.Data[k] = static_cast<std::uint8_t>(random());
            line = THexFile::FormatLine(record);
            address = (record.Address + static_cast<std::uint32_t>(record.Count)) & 0xFFFF;
        } else {
            TSRec record;
            record.RecType = kind < 3 ? 7 + static_cast<std::int32_t>(below(3))
                                      : 1 + static_cast<std::int32_t>(below(3));
            record.Count =
                record.RecType >= 7 ? 0 : static_cast<std::int32_t>(count < 250 ? count : 250);
            record.Address = kind < 80 ? address : static_cast<std::uint32_t>(random());
            if (record.RecType == 1)
                record.Address &= 0xFFFF;
            else if (record.RecType == 2)
                record.Address &= 0xFFFFFF;
            for (std::int32_t k = 0; k < record.Count; ++k)
                record.Data[k] = static_cast<std::uint8_t>(random());
            line = record.FormatLine();
            address = record.Address + static_cast<std::uint32_t>(record.Count);
        }
        if (kind % 7 == 0)
            for (char& c : line)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (kind % 11 == 0 && !line.empty())
            line.back() = line.back() == '0' ? '1' : '0'; // a broken checksum
        text += line + (kind % 3 == 0 ? "\n" : "\r\n");
    }
    return text;
}

// A contiguous image of 5 MiB from 0x08000000 in records of 16 bytes, as toolchains write it:
// large enough that its storage takes several blocks, which a helper makes ready, and that the
// text file's buffers grow.
std::string LargeImage(TDirection direction)
{
    std::string text;
    THexRec hex;
    TSRec srec;
    srec.RecType = 3;
    for (std::uint32_t address = 0x08000000; address < 0x08500000; address += 16) {
        if (direction == TDirection::HexToSRec && address % 0x10000 == 0) {
            hex.RecType = 4;
            hex.Address = 0;
            hex.Count = 2;
            hex.Data[0] = static_cast<std::uint8_t>(address >> 24);
            hex.Data[1] = static_cast<std::uint8_t>(address >> 16);
            text += THexFile::FormatLine(hex) + "\r\n";
        }
        std::uint8_t* data = direction == TDirection::HexToSRec ? hex.Data : srec.Data;
        for (std::uint32_t k = 0; k < 16; ++k)
            data[k] = static_cast<std::uint8_t>((address + k) * 2654435761u >> 24);
        if (direction == TDirection::HexToSRec) {
            hex.RecType = 0;
            hex.Address = address & 0xFFFF;
            hex.Count = 16;
            text += THexFile::FormatLine(hex) + "\r\n";
        } else {
            srec.Address = address;
            srec.Count = 16;
            text += srec.FormatLine() + "\r\n";
        }
    }
    return text;
}

struct TInputCase {
    const char* Name;
    TDirection Direction;
    std::string Input;
};

std::vector<TInputCase> InputCases()
{
    std::vector<TInputCase> cases = {
        {"varied HEX", TDirection::HexToSRec, VariedInput(TDirection::HexToSRec, 1)},
        {"varied S-records", TDirection::SRecToHex, VariedInput(TDirection::SRecToHex, 2)},
        {"sample.hex", TDirection::HexToSRec, ReadFixture("sample.hex")},
        {"sample.srec", TDirection::SRecToHex, ReadFixture("sample.srec")},
        {"a 5 MiB HEX image", TDirection::HexToSRec, LargeImage(TDirection::HexToSRec)},
        {"a 5 MiB S-record image", TDirection::SRecToHex, LargeImage(TDirection::SRecToHex)},
    };
    // A line whose count leaves no room for its checksum, far into the input: the conversion stops
    // there, on the same line, whoever read the buffers.
    std::string failing = VariedInput(TDirection::SRecToHex, 3);
    std::size_t at = 0;
    for (int line = 0; line < 5000; ++line)
        at = failing.find('\n', at) + 1;
    failing.insert(at, "S30400001000\r\n");
    cases.push_back({"S-records with a conversion error", TDirection::SRecToHex, failing});
    // The HEX end-of-file record stops the reading wherever it lies.
    std::string ended = VariedInput(TDirection::HexToSRec, 4);
    ended.insert(ended.size() / 2, "\r\n:00000001FF\r\n");
    cases.push_back({"HEX with an end-of-file record halfway", TDirection::HexToSRec, ended});
    return cases;
}

TEST(HelperThreadsTest, GiveByteForByteWhatOneThreadGives)
{
    for (const auto& row : InputCases()) {
        SCOPED_TRACE(row.Name);
        const TOutcome alone = Convert(row.Direction, row.Input, TMode::OneThread);
        EXPECT_EQ(Convert(row.Direction, row.Input, TMode::Helpers), alone);
        EXPECT_EQ(Convert(row.Direction, row.Input, TMode::HelpersWithSmallBuffers), alone);
        if (alone.Error.empty()) {
            EXPECT_TRUE(alone.Converted);
            EXPECT_GT(alone.Output.size(), EarlierOutput.size());
        } else {
            EXPECT_EQ(alone.Error, "'$' is not a valid integer value at line 5001");
            EXPECT_EQ(alone.Output, EarlierOutput);
        }
    }
}

} // namespace
