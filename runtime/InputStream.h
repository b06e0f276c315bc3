// The bytes of a file or of the standard input, read in large blocks for a reader that takes them
// in place.
#pragma once

#include "runtime/OsFile.h"
#include "runtime/StreamBuffers.h"
#include "runtime/Worker.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// An input read into a buffer, where its reader looks at the bytes read and not yet taken (the
// window) without copying them, takes what it has used, and asks for more when the window is
// empty. A file opened here is shared for reading only.
//
// Where helper threads are allowed (Parallelism), a file that fills the buffer is read one buffer
// ahead on a helper thread from then on; the bytes and every failure are the same as without. A
// failure of the helper's read is raised when its buffer is needed.
//
// Every failure raises EInOutError: "Cannot read file "<path>": <reason>", or
// "Cannot read standard input: <reason>".
class TInputStream {
public:
    TInputStream() = default;
    TInputStream(const TInputStream&) = delete;
    TInputStream& operator=(const TInputStream&) = delete;
    // Lets the helper's read end and releases the file. Never throws.
    ~TInputStream();

    // Opens the existing file at path.
    void Open(const std::string& path);
    // Reads the process's standard input, which is never closed and never read ahead.
    void OpenStandard();
    bool IsOpen() const { return Reading; }
    void Close();
    // Goes on with the reading that other has under way: this stream, closed, takes its file,
    // its buffers and what it has read but not yet taken, and other is left closed.
    void TakeOver(TInputStream& other);

    // The bytes read and not yet taken, in the buffer: valid until the next Fill or ReadMore.
    std::string_view Window() const { return {Next, static_cast<std::size_t>(Filled - Next)}; }
    // Takes the first count bytes of the window.
    void Consume(std::size_t count) { Next += count; }
    // Reads the next bytes into the window, which must be empty: false at the end of the input,
    // and ever after.
    bool Fill();
    // Reads more bytes after those of the window, into the rest of the buffer, before any helper
    // reads ahead: for a reader that must see a few bytes together at the start of the input.
    // False at the end of the input.
    bool ReadMore();

    // From the first byte on, keeps every byte read until Rewind, so that the start of the input
    // can be read a second time even from a pipe, which the system cannot read again. No helper
    // reads ahead meanwhile. At most MaxKeptForRewind bytes are kept: once the reader has taken
    // them all, they are let go, and the input goes on without a rewind.
    void KeepForRewind() { Keeping = true; }
    static constexpr std::size_t MaxKeptForRewind = 8u << 20;
    bool KeptBytesLetGo() const { return LetGo; }
    // The window starts again at the first byte of the input and holds every byte read; nothing
    // is kept any more.
    void Rewind();

private:
    TInputStream& operator=(TInputStream&&) = default; // for TakeOver only
    void StartReading();
    void GrowKept();
    void TakeReadAhead();
    void StartReadAhead();
    void StopHelper() noexcept;
    [[noreturn]] void Raise(const char* verb, const std::string& reason) const;

    std::string Name; // of the file, or "standard input"
    bool Standard = false;
    bool Reading = false;
    OsFile::THandle Handle = OsFile::NoHandle;
    TStreamBuffers Buffers;
    // The window, in the buffer in use.
    const char* Next = nullptr;   // the first byte not taken
    const char* Filled = nullptr; // the end of the bytes read
    bool Exhausted = false;       // a read found the end of the input
    bool Keeping = false;         // every byte read stays in the buffer in use, from its start
    bool LetGo = false;           // Keeping ended at MaxKeptForRewind
    std::uint64_t ReadAhead = 0;  // bytes read by the helper
    // What the helper's last read did; looked at here only after Helper->Wait().
    struct THelperResult {
        bool Done = true;
        std::size_t Got = 0;
        std::string Reason;
    } HelperResult;
    // Last: it is stopped before the buffers and the result it writes to are gone.
    std::unique_ptr<TWorker> Helper;
};
