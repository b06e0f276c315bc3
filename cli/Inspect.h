// The commands that read memory-image files without converting them: info and compare.
#pragma once

#include <iosfwd>
#include <string>

// Tells what the file at path holds, one fact a line, or as one JSON object. Answers 0, or 1 with
// one line on err when the file cannot be read.
int ShowInfo(const std::string& path, bool json, std::ostream& out, std::ostream& err);

// Tells whether the files at pathA and pathB, each of either format, leave the same byte at every
// address, and if not, where they first differ and in how many addresses. Answers 0 when they do,
// 1 when they do not, and 2 with one line on err when a file cannot be read or holds neither
// format.
int CompareFiles(const std::string& pathA, const std::string& pathB, std::ostream& out,
                 std::ostream& err);
