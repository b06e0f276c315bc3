// What a record file is doing: the states of THexFile::Mode and TS3File::Mode.
#pragma once

#include <cstdint>

enum TFileMode : std::int32_t { fmClosed = 0, fmInput = 1, fmOutput = 2 };
