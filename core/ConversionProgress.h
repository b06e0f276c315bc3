// How far a conversion has come, and a request to stop it, shared between the thread that converts
// and one that watches (a window that shows progress and offers Cancel).
#pragma once

#include "runtime/Exception.h"

#include <atomic>
#include <cstdint>
#include <string>

// Written by the conversion, read by the watcher; Cancel is the one thing the watcher writes. The
// counts are published a few thousand lines or one page at a time, so watching costs the
// conversion nothing it would notice, and a cancel is seen within a fraction of a second.
class TConversionProgress {
public:
    // The input's size in bytes; 0 while unknown (standard input, a pipe, a file that vanished).
    std::atomic<std::uint64_t> InputSize{0};
    // Bytes of the input read so far, counted from the lines read with at least one byte for each
    // line end, so that a file of CR LF ends falls a little short of InputSize until the load ends.
    std::atomic<std::uint64_t> BytesRead{0};
    // Once the input is loaded: the pages of the image, and how many of them are written.
    std::atomic<std::int32_t> PageCount{0};
    std::atomic<std::int32_t> PagesWritten{0};
    // True from the end of the load on: the output is being written.
    std::atomic<bool> Writing{false};

    // Asks the conversion to stop as soon as it looks: it then raises EConversionCancelled, and
    // its output is abandoned as on any failure.
    void Cancel() { CancelRequested.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return CancelRequested.load(std::memory_order_relaxed); }
    // Raises EConversionCancelled when Cancel was asked.
    void CheckCancelled() const;

private:
    std::atomic<bool> CancelRequested{false};
};

// A conversion stopped at the user's request. Nothing was written: an output that was there is as
// it was, and no new file is left behind.
class EConversionCancelled : public Exception {
public:
    EConversionCancelled() : Exception("The conversion was cancelled") {}
};

// The size of the file at path (a UTF-8 path on every system), or 0 when it has none that can be
// told: no such file, a folder, a device or a pipe.
std::uint64_t InputFileSize(const std::string& path);
