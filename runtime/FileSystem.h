// File-system queries the program makes before it opens anything.
#pragma once

#include <string>

// True when path names an existing file that is not a folder.
bool FileExists(const std::string& path);
// True when path names an existing folder.
bool FolderExists(const std::string& path);
// True when path names one of the process's open streams (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N) or the null device: an output there replaces nothing that could be lost.
bool IsStreamOrNullDevice(const std::string& path);
