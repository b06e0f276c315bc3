#include "runtime/TextFile.h"

#include "runtime/Exception.h"

#include <cstring>

namespace {

constexpr char CtrlZ = '\x1A';

// Appends bytes to line, leaving out every CR: a CR never belongs to a line.
void AppendWithoutCarriageReturns(std::string& line, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const auto* cr = static_cast<const char*>(std::memchr(bytes, '\r', size));
        const std::size_t kept = cr ? static_cast<std::size_t>(cr - bytes) : size;
        line.append(bytes, kept);
        if (!cr)
            return;
        bytes += kept + 1;
        size -= kept + 1;
    }
}

} // namespace

TTextFile::TTextFile(std::string path) : Path(std::move(path)) {}

TTextFile::~TTextFile()
{
    if (State == TState::Writing) {
        Abandon();
    } else if (State == TState::Reading) {
        std::string ignored;
        OsFile::CloseReading(Input, ignored);
    }
}

void TTextFile::Assign(std::string path)
{
    Path = std::move(path);
}

void TTextFile::Raise(const char* operation, const std::string& reason)
{
    throw EInOutError(std::string(operation) + " \"" + Path + "\": " + reason);
}

void TTextFile::RaiseWriteFailure(const std::string& reason)
{
    Abandon();
    Raise("Cannot write file", reason);
}

void TTextFile::Reset()
{
    if (State != TState::Closed)
        Close();
    std::string reason;
    if (!OsFile::OpenForReading(Path, Input, reason))
        Raise("Cannot open file", reason);
    if (!Buffer)
        Buffer = std::make_unique<char[]>(BufferSize);
    State = TState::Reading;
    Begin = End = 0;
    InputExhausted = false;
    LinesRead = 0;
}

void TTextFile::Rewrite()
{
    if (State != TState::Closed)
        Close();
    std::string reason;
    if (!OsFile::BeginReplace(Path, Output, reason))
        Raise("Cannot create file", reason);
    if (!Buffer)
        Buffer = std::make_unique<char[]>(BufferSize);
    State = TState::Writing;
    Begin = End = 0;
}

void TTextFile::Close()
{
    std::string reason;
    if (State == TState::Reading) {
        State = TState::Closed;
        if (!OsFile::CloseReading(Input, reason))
            Raise("Cannot close file", reason);
    } else if (State == TState::Writing) {
        Flush();
        State = TState::Closed;
        if (!OsFile::CommitReplace(Output, reason))
            Raise("Cannot write file", reason);
    }
}

void TTextFile::Abandon() noexcept
{
    if (State != TState::Writing)
        return;
    State = TState::Closed;
    OsFile::AbandonReplace(Output);
}

bool TTextFile::Fill()
{
    if (State != TState::Reading)
        Raise("Cannot read file", "File not open for reading");
    if (InputExhausted)
        return false;
    std::size_t got = 0;
    std::string reason;
    if (!OsFile::Read(Input, Buffer.get(), BufferSize, got, reason))
        Raise("Cannot read file", reason);
    Begin = 0;
    End = got;
    InputExhausted = got == 0;
    return got != 0;
}

bool TTextFile::Eof()
{
    if (Begin == End && !Fill())
        return true;
    return Buffer[Begin] == CtrlZ;
}

void TTextFile::ReadLn(std::string& line)
{
    if (ReadWholeLineInBuffer(line))
        return;
    line.clear();
    while (Begin < End || Fill()) {
        const char* start = Buffer.get() + Begin;
        const std::size_t available = End - Begin;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', available));
        const std::size_t length = lf ? static_cast<std::size_t>(lf - start) : available;
        AppendWithoutCarriageReturns(line, start, length);
        Begin += length;
        if (lf) {
            ++Begin;
            break;
        }
    }
    ++LinesRead;
}

// The common case, taken for nearly every line: the line and its LF are in the buffer, and the
// line holds no CR except one right before the LF. One copy, no loop.
bool TTextFile::ReadWholeLineInBuffer(std::string& line)
{
    const char* start = Buffer.get() + Begin;
    const std::size_t available = End - Begin;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', available));
    if (!lf)
        return false;
    const auto length = static_cast<std::size_t>(lf - start);
    const std::size_t kept = (length > 0 && start[length - 1] == '\r') ? length - 1 : length;
    if (std::memchr(start, '\r', kept))
        return false;
    line.clear(); // keeps the storage: append then only copies
    line.append(start, kept);
    Begin += length + 1;
    ++LinesRead;
    return true;
}

void TTextFile::WriteLn(std::string_view line)
{
    if (State != TState::Writing)
        Raise("Cannot write file", "File not open for writing");
    Put(line);
    Put("\r\n");
}

void TTextFile::Put(std::string_view bytes)
{
    if (End + bytes.size() > BufferSize)
        Flush();
    if (bytes.size() >= BufferSize) {
        std::string reason;
        if (!OsFile::Write(Output.Handle, bytes.data(), bytes.size(), reason))
            RaiseWriteFailure(reason);
        return;
    }
    std::memcpy(Buffer.get() + End, bytes.data(), bytes.size());
    End += bytes.size();
}

void TTextFile::Flush()
{
    std::string reason;
    if (End > 0 && !OsFile::Write(Output.Handle, Buffer.get(), End, reason))
        RaiseWriteFailure(reason);
    End = 0;
}
