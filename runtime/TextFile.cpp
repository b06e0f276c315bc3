#include "runtime/TextFile.h"

#include "runtime/Convert.h"
#include "runtime/Exception.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

std::atomic<std::size_t> TTextFile::TestBufferSize{0};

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
    } else if (State == TState::Reading && !Standard) {
        StopHelper();
        OsFile::ReleaseReading(Input);
    }
}

// Lets the helper's read or write under way end, so that nothing uses the file or the buffers any
// more.
void TTextFile::StopHelper() noexcept
{
    Helper.reset();
}

void TTextFile::Assign(std::string path)
{
    Path = std::move(path);
}

void TTextFile::AssignStandardStreams()
{
    Standard = true;
}

void TTextFile::Raise(const char* verb, const std::string& reason)
{
    throw EInOutError(FailureMessage(verb, reason));
}

std::string TTextFile::FailureMessage(const char* verb, const std::string& reason) const
{
    const std::string subject =
        Standard ? Path : "file \"" + EscapeControlCharacters(Path) + "\"";
    return "Cannot " + std::string(verb) + " " + subject + ": " + reason;
}

// A name that another file took while the output was made is told apart, so that a front end can
// say it as it says an output that existed before.
void TTextFile::RaiseOutputFailure(const char* verb, const std::string& reason)
{
    if (Output.NameTaken)
        throw EFileExists(FailureMessage(verb, reason));
    Raise(verb, reason);
}

void TTextFile::RaiseWriteFailure(const std::string& reason)
{
    Abandon();
    Raise("write", reason);
}

// Before anything is opened or created: a buffer that cannot be had then leaves nothing behind, no
// open file, no file registered as being read and no temporary file. The buffer size is taken anew
// for each open, so that a test's choice applies from the next file on. The helper's buffer is
// made when a helper starts; buffers grown for an earlier file are not kept.
void TTextFile::AllocateBuffers()
{
    const std::size_t wanted = TestBufferSize.load(std::memory_order_relaxed);
    const std::size_t capacity = wanted > 0 ? std::max<std::size_t>(wanted, 16) : BufferSize;
    BaseCapacity = capacity;
    if (SpareCapacity != capacity) {
        Spare.reset();
        SpareCapacity = 0;
    }
    if (Buffer && capacity == Capacity)
        return;
    Buffer = std::make_unique_for_overwrite<char[]>(capacity);
    Capacity = capacity;
}

// Large files pass many buffers: once GrowthAfter buffers have passed, the idle buffer is
// replaced by one GrowthFactor times larger, and the other follows at the next hand-over, so that
// the helper is handed work a quarter as often. Small files keep small buffers, which cost less to
// touch for the first time. A larger buffer that cannot be had leaves things as they were.
void TTextFile::GrowSpare(std::uint64_t passed) noexcept
{
    const std::size_t grown = BaseCapacity * GrowthFactor;
    if (SpareCapacity >= grown || passed < std::uint64_t{BaseCapacity} * GrowthAfter)
        return;
    std::unique_ptr<char[]> larger(new (std::nothrow) char[grown]);
    if (!larger)
        return;
    Spare = std::move(larger);
    SpareCapacity = grown;
}

void TTextFile::TakeSpare()
{
    std::swap(Buffer, Spare);
    std::swap(Capacity, SpareCapacity);
}

void TTextFile::SetBufferSizeForTests(std::size_t bytes) noexcept
{
    TestBufferSize.store(bytes, std::memory_order_relaxed);
}

void TTextFile::Reset()
{
    if (State != TState::Closed)
        Close();
    AllocateBuffers();
    std::string reason;
    if (Standard) {
        Path = "standard input";
        Input = OsFile::StandardInput();
    } else if (!OsFile::OpenForReading(Path, Input, reason)) {
        Raise("open", reason);
    }
    State = TState::Reading;
    HelperResult = {};
    Begin = End = 0;
    InputExhausted = false;
    AtStartOfInput = true;
    KeepForRewind = false;
    KeptBytesLetGo = false;
    TextStart = 0;
    BytesRead = 0;
    LinesRead = 0;
}

void TTextFile::ResetForRewind()
{
    Reset();
    KeepForRewind = true;
}

void TTextFile::Rewind()
{
    KeepForRewind = false;
    Begin = TextStart;
    LinesRead = 0;
}

// The helper, if any, is idle before anything moves: a job it has under way writes to the file it
// was started for.
void TTextFile::TakeOver(TTextFile& other)
{
    if (&other == this)
        return;
    if (State != TState::Closed)
        Close();
    if (other.Helper)
        other.Helper->Wait();
    *this = std::move(other);
    other.State = TState::Closed;
}

void TTextFile::Rewrite()
{
    if (State != TState::Closed)
        Close();
    AllocateBuffers();
    std::string reason;
    if (Standard) {
        Path = "standard output";
        Output = OsFile::TReplacement{};
        Output.Handle = OsFile::StandardOutput();
    } else if (!OsFile::BeginReplace(Path, ReplaceExisting, Output, reason)) {
        RaiseOutputFailure("create", reason);
    }
    State = TState::Writing;
    HelperResult = {};
    Begin = End = 0;
    Written = WrittenBack = 0;
}

void TTextFile::Close()
{
    std::string reason;
    if (State == TState::Reading) {
        State = TState::Closed;
        StopHelper();
        if (!Standard && !OsFile::CloseReading(Input, reason))
            Raise("close", reason);
    } else if (State == TState::Writing) {
        Flush();
        if (Helper) {
            Helper->Wait();
            if (!HelperResult.Done)
                RaiseWriteFailure(HelperResult.Reason);
            StopHelper();
        }
        State = TState::Closed;
        if (!Standard && !OsFile::CommitReplace(Output, reason))
            RaiseOutputFailure("write", reason);
    }
}

void TTextFile::Abandon() noexcept
{
    if (State != TState::Writing)
        return;
    State = TState::Closed;
    StopHelper();
    if (!Standard)
        OsFile::AbandonReplace(Output);
}

bool TTextFile::Fill()
{
    if (State != TState::Reading)
        Raise("read", "File not open for reading");
    if (InputExhausted)
        return false;
    if (KeepForRewind && End == Capacity && Capacity >= MaxKeptForRewind) {
        KeepForRewind = false; // everything read was handed out: nothing is lost but the rewind
        KeptBytesLetGo = true;
    }
    if (KeepForRewind) {
        End = ReadKeeping();
    } else {
        Begin = 0;
        End = Helper ? TakeReadAhead() : ReadInto(0);
    }
    if (AtStartOfInput) {
        AtStartOfInput = false;
        DropByteOrderMark();
        TextStart = Begin;
        if (Begin == End)
            return Fill();
    }
    // A file that fills the buffer is likely to fill more: from then on a helper reads the next
    // buffer while this one is parsed. Smaller files, and the standard input, never start one.
    if (End == Capacity && !Helper && !Standard && !KeepForRewind &&
        (Helper = TWorker::TryStart())) {
        MakeSpare();
        StartReadAhead();
    }
    return Begin != End;
}

// Reads what the system gives at offset into the buffer; a read of nothing is the end of the
// input. Answers the offset after the bytes read.
std::size_t TTextFile::ReadInto(std::size_t offset)
{
    std::size_t got = 0;
    std::string reason;
    if (!OsFile::Read(Input, Buffer.get() + offset, Capacity - offset, got, reason))
        Raise("read", reason);
    InputExhausted = got == 0;
    return offset + got;
}

// Reads on after the bytes kept for a rewind, doubling the buffer when they fill it. Answers the
// offset after the bytes read.
std::size_t TTextFile::ReadKeeping()
{
    if (End == Capacity) {
        auto larger = std::make_unique_for_overwrite<char[]>(Capacity * 2);
        std::memcpy(larger.get(), Buffer.get(), End);
        Buffer = std::move(larger);
        Capacity *= 2;
    }
    return ReadInto(End);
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

// Takes the buffer the helper has read (raising its failure, now that it is needed) and starts the
// read of the next one, unless the input has ended. Answers the bytes read.
std::size_t TTextFile::TakeReadAhead()
{
    Helper->Wait();
    if (!HelperResult.Done)
        Raise("read", HelperResult.Reason);
    const std::size_t got = HelperResult.Got;
    TakeSpare();
    BytesRead += got;
    InputExhausted = got == 0;
    if (!InputExhausted) {
        GrowSpare(BytesRead);
        StartReadAhead();
    }
    return got;
}

// The helper's buffer, when it starts, is as large as this one.
void TTextFile::MakeSpare()
{
    if (Spare)
        return;
    Spare = std::make_unique_for_overwrite<char[]>(Capacity);
    SpareCapacity = Capacity;
}

// The helper reads the next buffer into Spare.
void TTextFile::StartReadAhead()
{
    Helper->Start([this, into = Spare.get(), size = SpareCapacity] {
        HelperResult.Done = OsFile::Read(Input, into, size, HelperResult.Got, HelperResult.Reason);
    });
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
    LastLineTooLong = stop > LongestLine;
    if (start[stop] == '\n')
        taken = stop + 1;
    else if (stop + 1 < available && start[stop + 1] == '\n')
        taken = stop + 2;
    else
        return false;
    line = std::string_view(start, std::min(stop, LongestLine));
    Begin += taken;
    ++LinesRead;
    return true;
}

// Any line: one that runs past the end of the buffer, holds a CR that is not part of its line
// end, or is the last line of the input. Of a line longer than LongestLine only that much is kept,
// however long the rest is.
void TTextFile::ReadLnAcrossBuffers(std::string& line)
{
    line.clear();
    LastLineTooLong = false;
    while (Begin < End || Fill()) {
        const char* start = Buffer.get() + Begin;
        const std::size_t available = End - Begin;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', available));
        const std::size_t length = lf ? static_cast<std::size_t>(lf - start) : available;
        if (!LastLineTooLong) {
            AppendWithoutCarriageReturns(line, start, length);
            LastLineTooLong = line.size() > LongestLine;
            if (LastLineTooLong)
                line.resize(LongestLine);
        }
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
        Raise("write", "File not open for writing");
    if (End + line.size() + 2 <= Capacity) { // the common case: one copy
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

char* TTextFile::LineSpace(std::size_t maxLength)
{
    if (State != TState::Writing)
        Raise("write", "File not open for writing");
    MadeInPlace = End + maxLength + 2 <= Capacity;
    if (MadeInPlace)
        return Buffer.get() + End;
    Staging.resize(maxLength);
    return Staging.data();
}

// A line made in the staging string goes through WriteLn, which fills the buffer to the brim.
void TTextFile::EndLn(const char* end)
{
    if (!MadeInPlace) {
        WriteLn(std::string_view(Staging.data(), static_cast<std::size_t>(end - Staging.data())));
        return;
    }
    End = static_cast<std::size_t>(end - Buffer.get());
    Buffer[End++] = '\r';
    Buffer[End++] = '\n';
}

// Fills the buffer to the brim before each write, lines cut wherever it ends: every write then
// covers whole pages of the file, which the system stores with less work than pieces of pages.
void TTextFile::Put(std::string_view bytes)
{
    for (;;) {
        const std::size_t taken = std::min(Capacity - End, bytes.size());
        if (taken > 0)
            std::memcpy(Buffer.get() + End, bytes.data(), taken);
        End += taken;
        bytes.remove_prefix(taken);
        if (bytes.empty())
            return;
        Flush();
    }
}

// An output that fills the buffer starts a helper that writes each full buffer while the next one
// is filled here: the system's copying of the bytes then runs beside the formatting.
void TTextFile::Flush()
{
    if (End == 0)
        return;
    if (!Helper && !Standard)
        Helper = TWorker::TryStart();
    if (Helper)
        HandOver();
    else
        WriteOut(Buffer.get(), End);
    End = 0;
}

// Waits for the helper's write of the buffer before, raises its failure, then hands it this one and
// takes the other to fill.
void TTextFile::HandOver()
{
    Helper->Wait();
    if (!HelperResult.Done)
        RaiseWriteFailure(HelperResult.Reason);
    MakeSpare();
    GrowSpare(Written);
    TakeSpare();
    Helper->Start([this, from = Spare.get(), size = End] {
        HelperResult.Done = WriteThrough(from, size, HelperResult.Reason);
    });
}

void TTextFile::WriteOut(const char* bytes, std::size_t size)
{
    std::string reason;
    if (!WriteThrough(bytes, size, reason))
        RaiseWriteFailure(reason);
}

// Large outputs reach the disk while the rest is still being made, instead of all at the sync
// that ends them: that sync would otherwise wait for every byte.
bool TTextFile::WriteThrough(const char* bytes, std::size_t size, std::string& reason)
{
    if (!OsFile::Write(Output.Handle, bytes, size, reason))
        return false;
    Written += size;
    if (!Standard && Output.Kind != OsFile::TOutputKind::InPlace &&
        Written - WrittenBack >= WriteBackStep) {
        OsFile::StartWriteBack(Output.Handle, WrittenBack, Written - WrittenBack);
        WrittenBack = Written;
    }
    return true;
}
