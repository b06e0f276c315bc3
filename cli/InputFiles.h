// The input files of the commands that read images: how the command line names them, and their
// loading with its failures said on one line.
#pragma once

#include "cli/Messages.h"
#include "core/ImageFile.h"

#include <iosfwd>
#include <string>

// A file as the command line names it: "-" is standard input.
struct TInput {
    explicit TInput(const std::string& argument)
        : Path(argument), Standard(argument == StandardStream),
          Name(Standard ? "standard input" : argument)
    {
    }

    std::string Path;
    bool Standard;
    std::string Name; // in messages and in info's facts
};

// Loads input into image. When it cannot be read, or under strict when a line was read past, says
// why on err, sets status to failStatus and answers false.
bool LoadInput(const TInput& input, TImageFile& image, bool strict, std::ostream& err,
               int failStatus, int& status);
