// What a load must give, worked out straight from the line rules and the record formats, apart
// from the text file's buffering and the page assembly. The fuzz targets compare real loads with
// it.
#pragma once

#include "FuzzSupport.h"

#include <string>
#include <string_view>
#include <vector>

// The lines a reader finds in a file's bytes: every CR dropped, cut at LF; a Ctrl-Z at the start
// of a line ends the input; a last line without a line end counts, an empty end does not.
std::vector<std::string> ModelLines(std::string_view bytes);

// The (address, byte) pairs of every data record of an Intel HEX file up to its end-of-file
// record, in file order, each at its extended linear address plus load offset plus position.
TAddressedBytes ModelHexImage(std::string_view bytes);

struct TSRecModel {
    TAddressedBytes Image;      // every S1, S2 and S3 data byte at its address, in file order
    std::int64_t ErrorLine = 0; // the 1-based line that raises the conversion error; 0 for none
};
// The S-record load stops at the first line that raises the conversion error; Image holds the data
// of the lines before it.
TSRecModel ModelSRecImage(std::string_view bytes);
