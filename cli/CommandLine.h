// The command line of ombrelune-cli: its arguments, its checks and how it reports.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class EConvertError;

inline constexpr const char* ProgramName = "ombrelune-cli";

// Exit statuses of the program.
enum TExitCode { ExitDone = 0, ExitFailed = 1, ExitUsage = 2 };

// Runs the program with its arguments (without the program's own name). Help and the version go
// to out; every error goes to err as one line that starts with the program's name. A conversion
// prints nothing when it succeeds. Answers the exit status; never throws.
int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// Writes "ombrelune-cli: <message>" as one line to err; answers exitCode.
int Fail(std::ostream& err, const std::string& message, int exitCode = ExitFailed);
// Where a conversion error happened, "file:line: ", as far as it is known.
std::string PlaceOf(const EConvertError& error);
