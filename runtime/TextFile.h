// The text file over the byte streams: the one place that knows how lines end on disk.
#pragma once

#include "runtime/InputStream.h"
#include "runtime/OutputStream.h"

#include <cstdint>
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
// The bytes come and go through the byte streams (TInputStream, TOutputStream), which read a large
// file ahead and write an output behind on helper threads, with the same lines, bytes on disk and
// failures as without.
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
    ~TTextFile() = default;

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
    // or line ends (/dev/zero) is read in bounded memory: a line under way when they are let go
    // ends there, so that a reader looking for its first record learns it at once.
    bool RewindGivenUp() const { return In.KeptBytesLetGo(); }
    // Starts the input again at its first line: the lines read since ResetForRewind come again,
    // numbered from 1, then the rest of the input. Once, after ResetForRewind, unless
    // RewindGivenUp.
    void Rewind();
    // The most bytes kept for a rewind.
    static constexpr std::size_t MaxKeptForRewind = TInputStream::MaxKeptForRewind;
    // Goes on with the reading that other has under way, from the line it stands at: this file,
    // closed first, takes its path, its handle and what it has read but not yet handed out, and
    // other is left closed. Lets one open input pass from one reader to another.
    void TakeOver(TTextFile& other);
    bool IsReading() const { return In.IsOpen(); }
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
        if (In.Window().empty() && !Fill())
            return true;
        return In.Window().front() == CtrlZ;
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

    // Reads up to size raw bytes into into, with no line rule at all (no byte order mark dropped,
    // no CR or Ctrl-Z looked at): a binary input. Answers how many were read, fewer than size
    // only at the end of the input.
    std::size_t ReadBytes(char* into, std::size_t size);

    void WriteLn(std::string_view line);
    // Writes bytes as they are, with no line end: a binary output, replaced as safely as lines.
    void WriteBytes(std::string_view bytes);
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

private:
    // Lets tests start the count near a limit without reading billions of lines.
    friend struct TTextFileTestAccess;

    static constexpr char CtrlZ = '\x1A';

    bool Fill();
    void DropByteOrderMark();
    bool TakeWholeLineInBuffer(std::string_view& line);
    void ReadLnAcrossBuffers(std::string& line);
    void CheckWriting();
    // Raises "Cannot <verb> file "<path>": <reason>", or "Cannot <verb> standard input: ...".
    [[noreturn]] void Raise(const char* verb, const std::string& reason) const;

    std::string Path;
    bool Standard = false;
    TInputStream In;
    TOutputStream Out;
    bool ByteOrderMarkPending = false; // the first bytes of the input were not looked at yet
    bool ByteOrderMarkDropped = false;
    std::int64_t LinesRead = 0;
    bool LastLineTooLong = false;
    std::string LongLine;        // a line that does not lie whole in the buffer, for ReadLn()
    std::string Staging;         // a line made where the write buffer has no room for it
    char* InPlaceLine = nullptr; // the line of LineSpace, when it lies in the write buffer
};
