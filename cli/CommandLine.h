// The command line of ombrelune-cli: its arguments, its checks and how it reports.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Runs the program with its arguments (without the program's own name). Help and the version go
// to out; every error goes to err as one line that starts with the program's name. A conversion
// that succeeds prints nothing but its warnings about lines read past. With --strict, a line read
// past fails the conversion before the output is started. Answers the exit status; never throws.
int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
