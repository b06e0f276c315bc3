// Runs one conversion and says how it ended, how many pages the input's image holds and the
// process's peak memory: the measuring tool behind fuzz/hostile-inputs.sh.
//
//   ConvertProbe hex2srec|srec2hex INPUT OUTPUT
//
// Exit status 0 when the conversion ran, 1 when it raised, 2 for a wrong call.
#include "core/Conversion.h"
#include "core/HexFile.h"
#include "core/S3File.h"
#include "runtime/Exception.h"

#include <cstdio>
#include <string>
#include <sys/resource.h>

namespace {

long PeakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

template <typename TReader> long UsedBytes(const TReader& reader)
{
    long used = 0;
    for (std::int32_t i = 0; i < reader.PageCount(); ++i)
        used += reader.GetPage(i)->Used;
    return used;
}

template <typename TReader> void ReportImage(const std::string& input)
{
    TReader reader(input);
    try {
        reader.Open();
    } catch (const Exception&) {
        // The pages committed before the failure are still there to count.
    }
    std::printf("pages: %d, used bytes: %ld\n", reader.PageCount(), UsedBytes(reader));
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc == 4 ? argv[1] : "";
    if (mode != "hex2srec" && mode != "srec2hex") {
        std::fprintf(stderr, "usage: ConvertProbe hex2srec|srec2hex INPUT OUTPUT\n");
        return 2;
    }
    const bool hexInput = mode == "hex2srec";
    int status = 0;
    try {
        const bool converted =
            ConvertFile(hexInput ? TDirection::HexToSRec : TDirection::SRecToHex, argv[2], argv[3]);
        std::printf("outcome: %s\n", converted ? "converted" : "no input file");
    } catch (const Exception& error) {
        std::printf("outcome: raised: %s\n", error.what());
        status = 1;
    }
    std::printf("peak resident memory: %ld KiB\n", PeakResidentKiB());
    if (hexInput)
        ReportImage<THexFile>(argv[2]);
    else
        ReportImage<TS3File>(argv[2]);
    return status;
}
