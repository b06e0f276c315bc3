// The peers the tests compare with, objcopy and srecord's srec_cmp, run as a user would run them.
#pragma once

#include <string>

// True when objcopy and srec_cmp can be run.
bool HavePeerTools();

// Writes hexPath as objcopy writes a 70000-byte image at 0x1F000: Intel HEX whose data records
// lie under extended segment address records (02), the file of a user's report. True when
// objcopy succeeded.
bool MakeObjcopySegmentImage(const std::string& hexPath);

// True when srec_cmp finds the same bytes at the same addresses in both files; each format is a
// srec_cmp format option such as "-intel" or "-motorola".
bool SameImage(const std::string& first, const char* firstFormat, const std::string& second,
               const char* secondFormat);
