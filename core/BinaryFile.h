// Raw binary files: every byte of the file is data, at consecutive addresses from a given one.
#pragma once

#include "core/MemPage.h"

#include <cstdint>
#include <string>

// Loads the whole file at path into pages, its first byte at address, the file opened and read
// once so that a pipe or standard input (fromStandardInput: path then only names it) does as well
// as a file. Answers false when no file exists at path. Raises EInOutError when the file cannot be
// read, and EImageError when its bytes run past the top of the address space: an ordinary file,
// whose size is known, before anything is read; a stream once it has gone past.
bool LoadBinaryFile(const std::string& path, std::uint32_t address, TMemPageList& pages,
                    bool fromStandardInput = false);
