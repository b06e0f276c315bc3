#include "runtime/TextFile.h"

#include "runtime/Exception.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

// Position of the first LF or CR among the size bytes at text, or size when there is neither.
// One pass for both, sixteen bytes at a time where SSE2 is there: this runs over every byte of
// the input.
std::size_t FindLfOrCr(const char* text, std::size_t size)
{
    std::size_t k = 0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; k + 16 <= size; k += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
        const auto hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, lf), _mm_cmpeq_epi8(block, cr))));
        if (hits != 0)
            return k + static_cast<std::size_t>(std::countr_zero(hits));
    }
#endif
    for (; k < size; ++k) {
        if (text[k] == '\n' || text[k] == '\r')
            return k;
    }
    return size;
}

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
        OsFile::ReleaseReading(Input);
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

// Before anything is opened or created: a buffer that cannot be had then leaves nothing behind, no
// open file, no file registered as being read and no temporary file.
void TTextFile::AllocateBuffer()
{
    if (!Buffer)
        Buffer = std::make_unique<char[]>(BufferSize);
}

void TTextFile::Reset()
{
    if (State != TState::Closed)
        Close();
    AllocateBuffer();
    std::string reason;
    if (!OsFile::OpenForReading(Path, Input, reason))
        Raise("Cannot open file", reason);
    State = TState::Reading;
    Begin = End = 0;
    InputExhausted = false;
    AtStartOfInput = true;
    LinesRead = 0;
}

void TTextFile::Rewrite()
{
    if (State != TState::Closed)
        Close();
    AllocateBuffer();
    std::string reason;
    if (!OsFile::BeginReplace(Path, Output, reason))
        Raise("Cannot create file", reason);
    State = TState::Writing;
    Begin = End = 0;
    Written = WrittenBack = 0;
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
    Begin = 0;
    End = ReadInto(0);
    if (AtStartOfInput) {
        AtStartOfInput = false;
        DropByteOrderMark();
        if (Begin == End)
            return Fill();
    }
    return Begin != End;
}

// Reads what the system gives at offset into the buffer; a read of nothing is the end of the
// input. Answers the offset after the bytes read.
std::size_t TTextFile::ReadInto(std::size_t offset)
{
    std::size_t got = 0;
    std::string reason;
    if (!OsFile::Read(Input, Buffer.get() + offset, BufferSize - offset, got, reason))
        Raise("Cannot read file", reason);
    InputExhausted = got == 0;
    return offset + got;
}

// A byte order mark is an editor's note about the encoding, not part of the first line: left
// there, it would turn that line into something that is not a record. A first read shorter than
// the mark is completed until the mark can be told apart.
void TTextFile::DropByteOrderMark()
{
    static constexpr char Mark[] = "\xEF\xBB\xBF";
    constexpr std::size_t MarkSize = sizeof Mark - 1;
    while (End < MarkSize && !InputExhausted && std::memcmp(Buffer.get(), Mark, End) == 0)
        End = ReadInto(End);
    if (End >= MarkSize && std::memcmp(Buffer.get(), Mark, MarkSize) == 0)
        Begin = MarkSize;
}

void TTextFile::ReadLn(std::string& line)
{
    std::string_view whole;
    if (TakeWholeLineInBuffer(whole))
        line.assign(whole.data(), whole.size());
    else
        ReadLnAcrossBuffers(line);
}

std::string_view TTextFile::ReadLn()
{
    std::string_view whole;
    if (TakeWholeLineInBuffer(whole))
        return whole;
    ReadLnAcrossBuffers(LongLine);
    return LongLine;
}

// The common case, taken for nearly every line: the line and its line end are in the buffer, and
// the line holds no CR except one right before the LF. Everything else takes the careful path.
bool TTextFile::TakeWholeLineInBuffer(std::string_view& line)
{
    const char* start = Buffer.get() + Begin;
    const std::size_t available = End - Begin;
    const std::size_t stop = FindLfOrCr(start, available);
    std::size_t taken; // the line and its line end
    if (stop == available)
        return false;
    if (start[stop] == '\n')
        taken = stop + 1;
    else if (stop + 1 < available && start[stop + 1] == '\n')
        taken = stop + 2;
    else
        return false;
    line = std::string_view(start, stop);
    Begin += taken;
    ++LinesRead;
    return true;
}

// Any line: one that runs past the end of the buffer, holds a CR that is not part of its line
// end, or is the last line of the input.
void TTextFile::ReadLnAcrossBuffers(std::string& line)
{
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

void TTextFile::WriteLn(std::string_view line)
{
    if (State != TState::Writing)
        Raise("Cannot write file", "File not open for writing");
    if (End + line.size() + 2 <= BufferSize) { // the common case: one copy
        if (!line.empty())
            std::memcpy(Buffer.get() + End, line.data(), line.size());
        End += line.size();
        Buffer[End++] = '\r';
        Buffer[End++] = '\n';
        return;
    }
    Put(line);
    Put("\r\n");
}

// Fills the buffer to the brim before each write, lines cut wherever it ends: every write then
// covers whole pages of the file, which the system stores with less work than pieces of pages.
void TTextFile::Put(std::string_view bytes)
{
    for (;;) {
        const std::size_t taken = std::min(BufferSize - End, bytes.size());
        if (taken > 0)
            std::memcpy(Buffer.get() + End, bytes.data(), taken);
        End += taken;
        bytes.remove_prefix(taken);
        if (bytes.empty())
            return;
        Flush();
    }
}

void TTextFile::Flush()
{
    if (End > 0)
        WriteOut(Buffer.get(), End);
    End = 0;
}

// Large outputs reach the disk while the rest is still being made, instead of all at the sync
// that ends them: that sync would otherwise wait for every byte.
void TTextFile::WriteOut(const char* bytes, std::size_t size)
{
    std::string reason;
    if (!OsFile::Write(Output.Handle, bytes, size, reason))
        RaiseWriteFailure(reason);
    Written += size;
    if (Written - WrittenBack >= WriteBackStep) {
        OsFile::StartWriteBack(Output.Handle, WrittenBack, Written - WrittenBack);
        WrittenBack = Written;
    }
}
