// Entry of ombrelune-cli.
#include "cli/CommandLine.h"

#include <iostream>

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunCommandLine(arguments, std::cout, std::cerr);
}
