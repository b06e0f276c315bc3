// The command line of ombrelune-cli: its arguments, its checks and how it reports.
#pragma once

#include "core/SkippedLines.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

class EConvertError;

inline constexpr const char* ProgramName = "ombrelune-cli";

// Exit statuses of the program.
enum TExitCode { ExitDone = 0, ExitFailed = 1, ExitUsage = 2 };

// The most lines read past that a conversion names one by one in its warnings.
inline constexpr std::size_t MaxSkippedLineWarnings = 10;

// Runs the program with its arguments (without the program's own name). Help and the version go
// to out; every error goes to err as one line that starts with the program's name. A conversion
// that succeeds prints nothing but its warnings about lines read past. With --strict, a line read
// past fails the conversion before the output is started. Answers the exit status; never throws.
int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// Writes "ombrelune-cli: <message>" as one line to err; answers exitCode.
int Fail(std::ostream& err, const std::string& message, int exitCode = ExitFailed);
// Where a conversion error happened, "file:line: ", as far as it is known.
std::string PlaceOf(const EConvertError& error);
// "file:line: line read past: reason", as the warnings, the --strict error and info say it; a
// report that is no line read past is "file:line: reason", one about the whole file "file: reason".
std::string DescribeSkippedLine(const std::string& inputPath, const TSkippedLine& skipped);

// One warning line per line read past, "ombrelune-cli: warning: fw.hex:12: line read past:
// reason", for the first MaxSkippedLineWarnings of them, then one line that counts the rest.
// Nothing when no line was read past.
void WriteSkippedLineWarnings(std::ostream& err, const std::string& inputPath,
                              const TSkippedLines& skipped);
