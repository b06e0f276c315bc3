// ombrelune-cli-faults: the command line with one operating-system call made to fail, built for the
// tests only and never installed. The shipped program has no such way in.
//
//   ombrelune-cli-faults CALL N ARGUMENTS...
//
// makes the Nth call of kind CALL (open, read, write, sync, rename or close) fail with an
// input/output error, then runs ARGUMENTS through the very command line the shipped program runs.
#include "cli/CommandLine.h"

#include "ConversionFaults.h"

#include <iostream>

int main(int argc, char** argv)
{
    const auto call = argc >= 3 ? OsCallNamed(argv[1]) : std::nullopt;
    const int nth = argc >= 3 ? std::atoi(argv[2]) : 0;
    if (!call || nth < 1) {
        std::cerr
            << "usage: ombrelune-cli-faults open|read|write|sync|rename|close N ARGUMENTS...\n";
        return 125;
    }
    FaultInjection::FailAt(*call, nth);
    return RunCommandLine({argv + 3, argv + argc}, std::cout, std::cerr);
}
