// The commands that read memory-image files without converting them: info and compare.
#pragma once

#include <iosfwd>
#include <string>

// Each file is named as on the command line: "-" is standard input. Each is opened and read once,
// so that a pipe or a FIFO does as well as a file. Lines read past are reported in the words of
// the conversions' warnings; with strict, a line read past fails the command before it writes
// anything on out. When out cannot be written, the command fails with one line on err.

// Tells what the file at path holds, one fact a line, or as one JSON object, the lines read past
// among the facts. Answers 0, or 1 with one line on err when the file cannot be read or out cannot
// be written.
int ShowInfo(const std::string& path, bool json, bool strict, std::ostream& out, std::ostream& err);

// Tells whether the files at pathA and pathB, each of either format, leave the same byte at every
// address and, withStart, give the same start address (none counting as 0); if not, where the
// bytes first differ and in how many addresses, and both start addresses when they differ. Lines
// read past are warned about on err, as a conversion warns. Answers 0 when they are the same, 1
// when they are not, and 2 with one line on err when a file cannot be read or holds neither
// format, or out cannot be written: a result that was not given is no difference.
int CompareFiles(const std::string& pathA, const std::string& pathB, bool strict, bool withStart,
                 std::ostream& out, std::ostream& err);
