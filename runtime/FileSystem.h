// File-system queries the program makes before it opens anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// True when path names an existing file that is not a folder.
bool FileExists(const std::string& path);
// True when path names an existing folder.
bool FolderExists(const std::string& path);
// The size of the ordinary file at path; none for a device, a FIFO, a folder or no file.
std::optional<std::uint64_t> RegularFileSize(const std::string& path);
// True when path names one of the process's open streams (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N) or the null device; on Windows the null device (NUL), the console (CON) or a
// named pipe (\\.\pipe\...): an output there replaces nothing that could be lost.
bool IsStreamOrNullDevice(const std::string& path);
