// The commands that reshape images for firmware builds: convert (merge, relocate, crop, fill,
// checksums, output shaping) and crc (the value of a CRC over a file's image).
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// Whether command names one of these commands.
bool IsImageCommand(std::string_view command);
// Whether option, standing alone, takes the next argument as its value.
bool ImageOptionTakesValue(std::string_view option);

// Runs the command line whose command is convert or crc, with every argument as given (the
// global options -f and --strict among them). Bad usage raises TUsageError; every other failure
// is said as one line on err. Answers the exit status: 0 done, 1 a failure that depends on the
// data or the files (nothing written or replaced).
int RunImageCommand(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err);
