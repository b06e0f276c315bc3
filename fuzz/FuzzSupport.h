// What the fuzz targets share: checks that stop the process, a private scratch folder, and the
// invariants of a loaded memory image.
#pragma once

#include "core/Conversion.h"
#include "core/MemPage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Every target defines this entry; libFuzzer or the corpus replay calls it once per input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Stops the process at once when condition is false, after naming what failed. libFuzzer and the
// corpus replay both report that as a failure, with the input that caused it.
void Check(bool condition, const char* what);

std::string_view AsText(const std::uint8_t* data, std::size_t size);
// The input cut at every LF; the LFs themselves are left out. An empty input gives one empty line.
std::vector<std::string> SplitAtLineFeeds(std::string_view text);
// The most lines a reader can find in text: one more than its LFs.
std::size_t LineCount(std::string_view text);

// A path in a folder of this process's own, created on first use and removed at exit. The folder
// lives in /dev/shm where there is one: every output is synced to disk, which a memory-backed
// folder makes cheap.
std::string ScratchFile(const std::string& name);
// The names in the scratch folder, sorted.
std::vector<std::string> ScratchEntries();
void WriteWholeFile(const std::string& path, std::string_view bytes);
std::string ReadWholeFile(const std::string& path);
// True when every byte of text that is a LF follows a CR, and text is empty or ends with a LF.
bool EveryLineEndsWithCrLf(std::string_view text);

// Every (address, byte) pair of an image, page by page in list order, addresses modulo 2^32.
using TAddressedBytes = std::vector<std::pair<std::uint32_t, std::uint8_t>>;

// Checks every page of `pages`: 0 <= Used <= PageCapacity; and
// that the image is no larger than the page model allows: each page is opened by a data record,
// so there are never more pages than lines. Answers the image's (address, byte) pairs.
TAddressedBytes CheckedImage(const TMemPageList& pages, std::size_t lineCount);

// Converts input to a scratch output over the earlier bytes twice: with all the work on one thread,
// then with helper threads and text-file buffers of a few bytes, so that even a small input crosses
// many buffers and starts them. Checks that both give the same outcome: the same output bytes, or
// the same error (message, file and line) with the earlier output kept. Leaves the settings as they
// were and no file behind.
void CheckThreadsChangeNothing(TDirection direction, const std::string& input,
                               std::string_view earlier);
