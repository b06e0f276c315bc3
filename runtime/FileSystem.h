// File-system queries the program makes before it opens anything.
#pragma once

#include <string>

// True when path names an existing file that is not a folder.
bool FileExists(const std::string& path);
