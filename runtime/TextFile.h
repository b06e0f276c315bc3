// Buffered text file: the one place that knows how lines end on disk.
#pragma once

#include "runtime/OsFile.h"
#include "runtime/Worker.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A text file bound to a path, read or written line by line as 8-bit characters.
//
// Reading: a UTF-8 byte order mark (EF BB BF) at the very start of the file is dropped, and
// nowhere else; a line ends at LF or CR LF and neither belongs to it; any other CR is dropped and
// does not end the line; a last line without a line end is read whole; a Ctrl-Z (0x1A) at the start
// of a line ends the input. A line longer than LongestLine, far longer than any record, is read to
// its end but only its first LongestLine characters are kept, and LineTooLong says so: an input
// without line ends (/dev/zero) is read in bounded memory. A file open for reading is shared for
// reading only.
//
// Writing replaces the target safely: lines go to a temporary file that replaces the target only
// at a successful Close. Every line written ends with CR LF. An output that is abandoned, or
// whose writing fails, leaves the target exactly as it was. A target that is not an ordinary file
// (a device, a FIFO, /dev/stdout) is written as it goes instead, and keeps what it was given.
//
// Bound to the standard streams instead, it reads standard input and writes standard output
// straight through, with the same line rules.
//
// Where helper threads are allowed (Parallelism), a large file is read one buffer ahead, and an
// output's full buffers are written while the next one is filled, each on a helper thread; the
// lines, the bytes on disk and every failure are the same as without. A failure of the helper's
// read is raised when its buffer is needed; a failure of its write when the next buffer is handed
// over, or at Close.
//
// Every failure raises EInOutError; a file name in its message has its control characters
// escaped.
class TTextFile {
public:
    TTextFile() = default;
    explicit TTextFile(std::string path);
    TTextFile(const TTextFile&) = delete;
    TTextFile& operator=(const TTextFile&) = delete;
    // Closes an input; abandons an output that was not closed. Never throws.
    ~TTextFile();

    void Assign(std::string path);
    // Binds the file to the process's standard streams: Reset reads standard input and Rewrite
    // writes standard output as it goes, with nothing to replace, so Abandon cannot take back
    // what was written. Neither stream is ever closed, and no byte is translated on the way, on
    // any system.
    void AssignStandardStreams();
    bool IsStandard() const { return Standard; }
    // The path; for the standard streams, "standard input" or "standard output" once opened.
    const std::string& FileName() const { return Path; }

    // Opens the existing file for reading.
    void Reset();
    // Opens the file as Reset does, and keeps every byte read until Rewind, so that the first
    // lines can be read a second time even from a pipe, which the system cannot read again. Meant
    // for a look at the first few lines: what is kept costs memory, and no helper thread reads
    // ahead until Rewind.
    void ResetForRewind();
    // Whether the bytes kept since ResetForRewind were let go, so that Rewind can no longer start
    // the input again. They are bounded (see MaxKeptForRewind), so that an input without records
    // or line ends (/dev/zero) is read in bounded memory.
    bool RewindGivenUp() const { return KeptBytesLetGo; }
    // Starts the input again at its first line: the lines read since ResetForRewind come again,
    // numbered from 1, then the rest of the input. Once, after ResetForRewind, unless RewindGivenUp.
    void Rewind();
    // The most bytes kept for a rewind.
    static constexpr std::size_t MaxKeptForRewind = 8u << 20;
    // Goes on with the reading that other has under way, from the line it stands at: this file,
    // closed first, takes its path, its handle and what it has read but not yet handed out, and
    // other is left closed. Lets one open input pass from one reader to another.
    void TakeOver(TTextFile& other);
    bool IsReading() const { return State == TState::Reading; }
    // Starts a new content for the file; nothing on disk changes before Close.
    void Rewrite();
    // Closes the file; for an output, finishes it and puts it in place of the target.
    void Close();
    // Drops an output under way; the target stays as it was. Does nothing otherwise.
    void Abandon() noexcept;

    // True at the end of the input, or at a Ctrl-Z that starts a line. Inline: the readers ask
    // before every line.
    bool Eof()
    {
        if (Begin == End && !Fill())
            return true;
        return Buffer[Begin] == CtrlZ;
    }
    // True when the last line read was longer than LongestLine and was cut to that length.
    bool LineTooLong() const { return LastLineTooLong; }
    // Reads the next line into line, reusing its storage.
    void ReadLn(std::string& line);
    // Reads the next line and answers a view of it, valid until the next call on this file. A line
    // that lies whole in the read buffer, as nearly every line does, is not copied at all.
    std::string_view ReadLn();
    // The number of lines read so far: the 1-based number of the last line read. 64 bits wide: a
    // file of short lines can have more lines than a 32-bit count holds.
    std::int64_t LineNumber() const { return LinesRead; }

    void WriteLn(std::string_view line);
    // The same as WriteLn for a line made in place: LineSpace answers room for a line of up to
    // maxLength characters, and EndLn, given the end of what was written there, adds the line end.
    // Nearly always the room is in the write buffer itself, which saves copying every line of a
    // large output once more. Nothing else may be called on the file in between.
    char* LineSpace(std::size_t maxLength);
    void EndLn(const char* end);

    // Whether Rewrite may replace a target that exists. When false, a target that exists at
    // Rewrite, or a name that another file takes before Close, fails the output with EFileExists
    // and nothing is replaced.
    bool ReplaceExisting = true;

    // Far longer than the longest record of either format (521 characters), and small enough that
    // no input can make a line cost memory.
    static constexpr std::size_t LongestLine = 4096;
    static constexpr std::size_t BufferSize = 256 * 1024;
    // With helper threads, a file's buffers grow to GrowthFactor times their size once GrowthAfter
    // buffers of it have passed (8 MiB at BufferSize).
    static constexpr std::size_t GrowthFactor = 4;
    static constexpr std::size_t GrowthAfter = 32;
    // For tests: files opened from now on use buffers of this many bytes (at least 16) instead of
    // BufferSize, so that small files cross many buffers and start the helper threads; 0 restores
    // BufferSize.
    static void SetBufferSizeForTests(std::size_t bytes) noexcept;
    // How much of an output is written before the system is asked to start putting it on disk.
    static constexpr std::uint64_t WriteBackStep = 1024 * 1024;

private:
    // Lets tests start the count near a limit without reading billions of lines.
    friend struct TTextFileTestAccess;

    enum class TState { Closed, Reading, Writing };
    static constexpr char CtrlZ = '\x1A';

    TTextFile& operator=(TTextFile&&) = default; // for TakeOver only
    void AllocateBuffers();
    bool Fill();
    std::size_t ReadKeeping();
    std::size_t ReadInto(std::size_t offset);
    void DropByteOrderMark();
    std::size_t TakeReadAhead();
    void MakeSpare();
    void GrowSpare(std::uint64_t passed) noexcept;
    void TakeSpare();
    void StartReadAhead();
    void StopHelper() noexcept;
    bool TakeWholeLineInBuffer(std::string_view& line);
    void ReadLnAcrossBuffers(std::string& line);
    void Flush();
    void HandOver();
    void Put(std::string_view bytes);
    void WriteOut(const char* bytes, std::size_t size);
    bool WriteThrough(const char* bytes, std::size_t size, std::string& reason);
    // Raises "Cannot <verb> file "<path>": <reason>", or "Cannot <verb> standard input: ...".
    [[noreturn]] void Raise(const char* verb, const std::string& reason);
    // As Raise, but EFileExists when the output's name was taken.
    [[noreturn]] void RaiseOutputFailure(const char* verb, const std::string& reason);
    std::string FailureMessage(const char* verb, const std::string& reason) const;
    [[noreturn]] void RaiseWriteFailure(const std::string& reason);

    std::string Path;
    bool Standard = false;
    TState State = TState::Closed;
    OsFile::THandle Input = OsFile::NoHandle;
    OsFile::TReplacement Output;
    static std::atomic<std::size_t> TestBufferSize;
    std::size_t BaseCapacity = 0;  // of the buffers a file starts with
    std::size_t Capacity = 0;      // of Buffer
    std::size_t SpareCapacity = 0; // of Spare
    std::unique_ptr<char[]> Buffer;
    // With a helper thread: the buffer it reads into or writes from, while Buffer is in use here.
    std::unique_ptr<char[]> Spare;
    std::unique_ptr<TWorker> Helper;
    // What the helper's last read or write did; read here only after Helper->Wait().
    struct THelperResult {
        bool Done = true;
        std::size_t Got = 0;
        std::string Reason;
    } HelperResult;
    std::size_t Begin = 0; // reading: next unread byte; writing: unused
    std::size_t End = 0;   // reading: end of the bytes read; writing: bytes waiting to be written
    bool InputExhausted = false;
    bool AtStartOfInput = false; // nothing of the input read yet
    bool KeepForRewind = false;  // every byte read stays in Buffer, from offset 0
    bool KeptBytesLetGo = false; // KeepForRewind ended at MaxKeptForRewind
    std::size_t TextStart = 0;   // offset of the first line, after any byte order mark
    std::uint64_t BytesRead = 0; // by the helper
    std::int64_t LinesRead = 0;
    bool LastLineTooLong = false;
    std::string LongLine;          // a line that does not lie whole in the buffer, for ReadLn()
    std::string Staging;           // a line made where the write buffer has no room for it
    bool MadeInPlace = false;      // the line of LineSpace lies in the write buffer
    std::uint64_t Written = 0;     // bytes of the output handed to the system
    std::uint64_t WrittenBack = 0; // bytes of the output it was asked to put on disk
};
