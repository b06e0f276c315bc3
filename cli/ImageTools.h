// The commands that reshape images for firmware builds: convert (merge, relocate, crop, fill,
// checksums, output shaping) and crc (the value of a CRC over a file's image).
#pragma once

#include <iosfwd>

struct TCommandLine;

// Runs the command line whose command is convert or crc. Bad usage raises TUsageError; every
// other failure is said as one line on err. Answers the exit status: 0 done, 1 a failure that
// depends on the data or the files (nothing written or replaced).
int RunImageCommand(const TCommandLine& line, std::ostream& out, std::ostream& err);
