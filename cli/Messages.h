// How ombrelune-cli reports: its name in every line, its exit statuses, its errors and warnings
// on one line each, and file names as messages show them.
#pragma once

#include "core/SkippedLines.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

class EConvertError;

inline constexpr const char* ProgramName = "ombrelune-cli";

// Stands for standard input as INPUT, FILE, A or B, and for standard output as OUTPUT.
inline constexpr std::string_view StandardStream = "-";

// Exit statuses of the program.
enum TExitCode { ExitDone = 0, ExitFailed = 1, ExitUsage = 2 };

// The most lines read past that a conversion names one by one in its warnings.
inline constexpr std::size_t MaxSkippedLineWarnings = 10;

// The reason the arguments were refused, told in one line; the program says it with exit status
// ExitUsage.
struct TUsageError {
    std::string Message;
};

// The message of an output that may not be replaced: "out.s19: output file exists; use --force to
// replace it".
std::string OutputExists(const std::string& outputPath);
// Writes "ombrelune-cli: <message>" as one line to err; answers exitCode.
int Fail(std::ostream& err, const std::string& message, int exitCode = ExitFailed);
// Reports the exception being handled by a command that writes outputPath, as Fail does, and
// answers ExitFailed: an output whose name was taken says so, memory that ran out says
// outOfMemoryMessage, any other exception its own message. Only for a catch block's body.
int FailOnWriting(std::ostream& err, const std::string& outputPath,
                  const std::string& outOfMemoryMessage);
// Ends a run whose result is what it wrote on out: answers status once out is flushed. When out
// cannot be written (a full disk, a pipe nobody reads), the result never reached anyone: says so
// on err and answers failStatus.
int FinishOutput(std::ostream& out, std::ostream& err, int status, int failStatus = ExitFailed);
// A file name as messages show it: control characters escaped ("fw\\nerr.hex"), so that a name
// can neither break an error line nor forge one.
std::string Shown(const std::string& path);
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
