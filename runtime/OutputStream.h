// The bytes of an output file or of the standard output, gathered in large blocks and put in place
// of the target only when complete.
#pragma once

#include "runtime/OsFile.h"
#include "runtime/StreamBuffers.h"
#include "runtime/Worker.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// An output gathered in a buffer, where its writer makes the bytes in place (Room, Commit) or
// copies them (Put), and written to the system a full buffer at a time.
//
// An output file replaces its target safely: the bytes go to a temporary file that replaces the
// target only at a successful Close. An output that is abandoned, or whose writing fails, leaves
// the target exactly as it was. A target that is not an ordinary file (a device, a FIFO,
// /dev/stdout) is written as it goes instead, and keeps what it was given. The standard output is
// written straight through and never closed.
//
// Where helper threads are allowed (Parallelism), an output file's full buffers are written on a
// helper thread while the next one is filled; the bytes on disk and every failure are the same as
// without. A failure of the helper's write is raised when the next buffer is handed over, or at
// Close.
//
// Every failure raises EInOutError ("Cannot write file "<path>": <reason>"), or EFileExists when
// the output was not to replace a file and found its name taken; a failed output is abandoned.
class TOutputStream {
public:
    TOutputStream() = default;
    TOutputStream(const TOutputStream&) = delete;
    TOutputStream& operator=(const TOutputStream&) = delete;
    // Abandons an output that was not closed. Never throws.
    ~TOutputStream();

    // Starts a new content for the file at path; nothing there changes before Close. Unless
    // mayReplace, a target that exists now, or a name that another file takes before Close, fails
    // the output with EFileExists and nothing is replaced.
    void Open(const std::string& path, bool mayReplace);
    // Writes the process's standard output as it goes, with nothing to replace, so that Abandon
    // cannot take back what was written.
    void OpenStandard();
    bool IsOpen() const { return Writing; }
    // Writes what waits, and puts the output in place of the target.
    void Close();
    // Drops the output; the target stays as it was. Does nothing when the stream is closed.
    void Abandon() noexcept;

    // Room for size bytes in the buffer, right after those waiting to be written; nullptr when
    // the buffer has less left (then Put them). Nothing else may be called on the stream before
    // Commit.
    char* Room(std::size_t size) const
    {
        return size <= Buffers.InUseCapacity() - Waiting ? Buffers.InUse() + Waiting : nullptr;
    }
    // The bytes made in Room, up to end, wait to be written with the others.
    void Commit(const char* end) { Waiting = static_cast<std::size_t>(end - Buffers.InUse()); }
    // Copies bytes after those waiting, filling the buffer to the brim and writing each full one.
    void Put(std::string_view bytes);

    // How much of an output is written before the system is asked to start putting it on disk.
    static constexpr std::uint64_t WriteBackStep = 1024 * 1024;

private:
    void StartWriting();
    void Flush();
    void HandOver();
    void WriteOut(const char* bytes, std::size_t size);
    bool WriteThrough(const char* bytes, std::size_t size, std::string& reason);
    void StopHelper() noexcept;
    [[noreturn]] void Raise(const char* verb, const std::string& reason) const;
    // As Raise, but EFileExists when the output's name was taken.
    [[noreturn]] void RaiseOutputFailure(const char* verb, const std::string& reason) const;
    [[noreturn]] void RaiseWriteFailure(const std::string& reason);

    std::string Name; // of the target, or "standard output"
    bool Standard = false;
    bool Writing = false;
    OsFile::TReplacement Output;
    TStreamBuffers Buffers;
    std::size_t Waiting = 0;       // bytes at the start of the buffer in use, not yet written
    std::uint64_t Written = 0;     // bytes handed to the system
    std::uint64_t WrittenBack = 0; // bytes the system was asked to put on disk
    // What the helper's last write did; looked at here only after Helper->Wait().
    struct THelperResult {
        bool Done = true;
        std::string Reason;
    } HelperResult;
    // Last: it is stopped before the buffers and the result it writes to are gone.
    std::unique_ptr<TWorker> Helper;
};
