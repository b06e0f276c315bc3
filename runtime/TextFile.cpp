#include "runtime/TextFile.h"

#include "runtime/Exception.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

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

void TTextFile::Assign(std::string path)
{
    Path = std::move(path);
}

void TTextFile::AssignStandardStreams()
{
    Standard = true;
}

void TTextFile::Raise(const char* verb, const std::string& reason) const
{
    throw EInOutError(InOutErrorMessage(verb, Path, Standard, reason));
}

void TTextFile::Reset()
{
    Close();
    if (Standard) {
        In.OpenStandard();
        Path = "standard input";
    } else {
        In.Open(Path);
    }
    ByteOrderMarkPending = true;
    ByteOrderMarkDropped = false;
    LinesRead = 0;
}

void TTextFile::ResetForRewind()
{
    Reset();
    In.KeepForRewind();
}

void TTextFile::Rewind()
{
    In.Rewind();
    if (ByteOrderMarkDropped)
        In.Consume(ByteOrderMark.size());
    LinesRead = 0;
}

void TTextFile::TakeOver(TTextFile& other)
{
    if (&other == this)
        return;
    Close();
    In.TakeOver(other.In);
    Path = other.Path;
    Standard = other.Standard;
    ByteOrderMarkPending = other.ByteOrderMarkPending;
    ByteOrderMarkDropped = other.ByteOrderMarkDropped;
    LinesRead = other.LinesRead;
    LastLineTooLong = other.LastLineTooLong;
}

void TTextFile::Rewrite()
{
    Close();
    if (Standard) {
        Out.OpenStandard();
        Path = "standard output";
    } else {
        Out.Open(Path, ReplaceExisting);
    }
}

void TTextFile::Close()
{
    In.Close();
    Out.Close();
}

void TTextFile::Abandon() noexcept
{
    Out.Abandon();
}

// Reads on when every byte read was handed out; the first bytes of the input lose their byte
// order mark.
bool TTextFile::Fill()
{
    if (!In.IsOpen())
        Raise("read", "File not open for reading");
    if (!In.Fill())
        return false;
    if (ByteOrderMarkPending) {
        ByteOrderMarkPending = false;
        DropByteOrderMark();
        if (In.Window().empty())
            return Fill();
    }
    return true;
}

// A byte order mark is an editor's note about the encoding, not part of the first line: left
// there, it would turn that line into something that is not a record. A first read shorter than
// the mark is completed until the mark can be told apart.
void TTextFile::DropByteOrderMark()
{
    while (In.Window().size() < ByteOrderMark.size() && ByteOrderMark.starts_with(In.Window())) {
        if (!In.ReadMore())
            break;
    }
    ByteOrderMarkDropped = In.Window().starts_with(ByteOrderMark);
    if (ByteOrderMarkDropped)
        In.Consume(ByteOrderMark.size());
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

// The common case, taken for nearly every line: the line and its line end are in the window, and
// the line holds no CR except one right before the LF. Everything else takes the careful path.
bool TTextFile::TakeWholeLineInBuffer(std::string_view& line)
{
    const std::string_view window = In.Window();
    const std::size_t stop = FindLfOrCr(window.data(), window.size());
    std::size_t taken; // the line and its line end
    if (stop == window.size())
        return false;
    LastLineTooLong = stop > LongestLine;
    if (window[stop] == '\n')
        taken = stop + 1;
    else if (stop + 1 < window.size() && window[stop + 1] == '\n')
        taken = stop + 2;
    else
        return false;
    line = window.substr(0, std::min(stop, LongestLine));
    In.Consume(taken);
    ++LinesRead;
    return true;
}

// Any line: one that runs past the end of the window, holds a CR that is not part of its line
// end, or is the last line of the input. Of a line longer than LongestLine only that much is kept,
// however long the rest is.
void TTextFile::ReadLnAcrossBuffers(std::string& line)
{
    line.clear();
    LastLineTooLong = false;
    const bool rewindGivenUp = In.KeptBytesLetGo();
    while (!In.Window().empty() || Fill()) {
        const std::string_view window = In.Window();
        const auto* lf = static_cast<const char*>(std::memchr(window.data(), '\n', window.size()));
        const std::size_t length =
            lf ? static_cast<std::size_t>(lf - window.data()) : window.size();
        if (!LastLineTooLong) {
            AppendWithoutCarriageReturns(line, window.data(), length);
            LastLineTooLong = line.size() > LongestLine;
            if (LastLineTooLong)
                line.resize(LongestLine);
        }
        In.Consume(lf ? length + 1 : length);
        if (lf || rewindGivenUp != In.KeptBytesLetGo())
            break;
    }
    ++LinesRead;
}

std::size_t TTextFile::ReadBytes(char* into, std::size_t size)
{
    if (!In.IsOpen())
        Raise("read", "File not open for reading");
    ByteOrderMarkPending = false; // a byte order mark is text's; every byte of a binary is its own
    std::size_t got = 0;
    while (got < size && (!In.Window().empty() || In.Fill())) {
        const std::string_view window = In.Window();
        const std::size_t taken = std::min(size - got, window.size());
        std::memcpy(into + got, window.data(), taken);
        In.Consume(taken);
        got += taken;
    }
    return got;
}

void TTextFile::WriteBytes(std::string_view bytes)
{
    CheckWriting();
    Out.Put(bytes);
}

void TTextFile::CheckWriting()
{
    if (!Out.IsOpen())
        Raise("write", "File not open for writing");
}

void TTextFile::WriteLn(std::string_view line)
{
    CheckWriting();
    if (char* room = Out.Room(line.size() + 2)) { // the common case: one copy
        if (!line.empty())
            std::memcpy(room, line.data(), line.size());
        room += line.size();
        *room++ = '\r';
        *room++ = '\n';
        Out.Commit(room);
        return;
    }
    Out.Put(line);
    Out.Put("\r\n");
}

char* TTextFile::LineSpace(std::size_t maxLength)
{
    CheckWriting();
    InPlaceLine = Out.Room(maxLength + 2);
    if (InPlaceLine)
        return InPlaceLine;
    Staging.resize(maxLength);
    return Staging.data();
}

// A line made in the staging string goes through WriteLn, which fills the buffer to the brim.
void TTextFile::EndLn(const char* end)
{
    if (!InPlaceLine) {
        WriteLn(std::string_view(Staging.data(), static_cast<std::size_t>(end - Staging.data())));
        return;
    }
    char* lineEnd = InPlaceLine + (end - InPlaceLine);
    *lineEnd++ = '\r';
    *lineEnd++ = '\n';
    Out.Commit(lineEnd);
}
