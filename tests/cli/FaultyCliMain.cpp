// ombrelune-cli-faults: the command line with one operating-system call made to fail, built for the
// tests only and never installed. The shipped program has no such way in.
//
//   ombrelune-cli-faults CALL N [CALL N...] ARGUMENTS...
//
// makes the Nth call of kind CALL (open, read, write, sync, rename, close or unnamed) fail with an
// input/output error (unnamed: as on a file system without unnamed files), or, for stop:CALL,
// stops the process before that call, then runs ARGUMENTS through the very command line the
// shipped program runs.
#include "cli/CommandLine.h"

#include "ConversionFaults.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    int next = 1;
    for (; next + 1 < argc; next += 2) {
        std::string name = argv[next];
        const bool stop = name.starts_with("stop:");
        const auto call = OsCallNamed(stop ? name.substr(5) : name);
        const int nth = std::atoi(argv[next + 1]);
        if (!call || nth < 1)
            break;
        if (stop)
            FaultInjection::StopAt(*call, nth);
        else
            FaultInjection::FailAt(*call, nth);
    }
    if (next == 1) {
        std::cerr << "usage: ombrelune-cli-faults [stop:]CALL N [[stop:]CALL N...] ARGUMENTS...\n";
        return 125;
    }
    return RunCommandLine({argv + next, argv + argc}, std::cout, std::cerr);
}
