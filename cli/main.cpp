// Entry of ombrelune-cli.
#include "cli/CommandLine.h"
#include "runtime/Signals.h"

#include <iostream>

#ifdef _WIN32
#include "runtime/WindowsText.h"

#include <windows.h>

#include <shellapi.h>
#endif

namespace {

#ifdef _WIN32
// The arguments as UTF-8. The narrow argv of a Windows program holds the command line in the
// ANSI code page, which cannot carry every character of a file name; the wide one can.
std::vector<std::string> ProgramArguments(int, char**)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide && i < count; ++i)
        arguments.push_back(Utf8FromWide(wide[i]));
    LocalFree(wide);
    return arguments;
}
#else
std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}
#endif

} // namespace

int main(int argc, char** argv)
{
    IgnoreWriteSignals();
    return RunCommandLine(ProgramArguments(argc, argv), std::cout, std::cerr);
}
