#include "runtime/InputStream.h"

#include "runtime/Exception.h"

TInputStream::~TInputStream()
{
    if (Reading && !Standard) {
        StopHelper();
        OsFile::ReleaseReading(Handle);
    }
}

// Lets the helper's read under way end, so that nothing uses the file or the buffers any more.
void TInputStream::StopHelper() noexcept
{
    Helper.reset();
}

void TInputStream::Raise(const char* verb, const std::string& reason) const
{
    throw EInOutError(InOutErrorMessage(verb, Name, Standard, reason));
}

void TInputStream::Open(const std::string& path)
{
    Buffers.Allocate();
    Name = path;
    Standard = false;
    std::string reason;
    if (!OsFile::OpenForReading(Name, Handle, reason))
        Raise("open", reason);
    StartReading();
}

void TInputStream::OpenStandard()
{
    Buffers.Allocate();
    Name = "standard input";
    Standard = true;
    Handle = OsFile::StandardInput();
    StartReading();
}

void TInputStream::StartReading()
{
    Reading = true;
    HelperResult = {};
    Next = Filled = Buffers.InUse();
    Exhausted = false;
    Keeping = false;
    LetGo = false;
    ReadAhead = 0;
}

void TInputStream::Close()
{
    if (!Reading)
        return;
    Reading = false;
    Next = Filled = nullptr;
    StopHelper();
    std::string reason;
    if (!Standard && !OsFile::CloseReading(Handle, reason))
        Raise("close", reason);
}

// The helper, if any, is idle before anything moves: a read it has under way writes to the stream
// it was started for.
void TInputStream::TakeOver(TInputStream& other)
{
    if (other.Helper)
        other.Helper->Wait();
    *this = std::move(other);
    other.Reading = false;
    other.Next = other.Filled = nullptr;
}

bool TInputStream::Fill()
{
    if (Exhausted)
        return false;
    const bool full = Filled == Buffers.InUse() + Buffers.InUseCapacity();
    if (Keeping && full && Buffers.InUseCapacity() >= MaxKeptForRewind) {
        Keeping = false; // everything read was taken: nothing is lost but the rewind
        LetGo = true;
    }
    if (Keeping) {
        GrowKept();
        ReadMore();
    } else if (Helper) {
        TakeReadAhead();
    } else {
        Next = Filled = Buffers.InUse();
        ReadMore();
    }
    // A file that fills the buffer is likely to fill more: from then on a helper reads the next
    // buffer while this one is taken. Smaller files, and the standard input, never start one.
    if (Filled == Buffers.InUse() + Buffers.InUseCapacity() && !Helper && !Standard && !Keeping &&
        (Helper = TWorker::TryStart())) {
        Buffers.MakeSpare();
        StartReadAhead();
    }
    return Next != Filled;
}

// Reads what the system gives into the buffer after the window; a read of nothing is the end of
// the input.
bool TInputStream::ReadMore()
{
    if (Exhausted)
        return false;
    char* const buffer = Buffers.InUse();
    const auto filled = static_cast<std::size_t>(Filled - buffer);
    std::size_t got = 0;
    std::string reason;
    if (!OsFile::Read(Handle, buffer + filled, Buffers.InUseCapacity() - filled, got, reason))
        Raise("read", reason);
    Filled += got;
    Exhausted = got == 0;
    return !Exhausted;
}

// The bytes kept fill the buffer: it doubles, so that the next read has room after them.
void TInputStream::GrowKept()
{
    const std::size_t kept = static_cast<std::size_t>(Filled - Buffers.InUse());
    if (kept < Buffers.InUseCapacity())
        return;
    Buffers.DoubleInUse();
    Next = Filled = Buffers.InUse() + kept;
}

void TInputStream::Rewind()
{
    Keeping = false;
    Next = Buffers.InUse();
}

// Takes the buffer the helper has read (raising its failure, now that it is needed) and starts the
// read of the next one, unless the input has ended.
void TInputStream::TakeReadAhead()
{
    Helper->Wait();
    if (!HelperResult.Done)
        Raise("read", HelperResult.Reason);
    const std::size_t got = HelperResult.Got;
    Buffers.Swap();
    Next = Buffers.InUse();
    Filled = Next + got;
    ReadAhead += got;
    Exhausted = got == 0;
    if (!Exhausted) {
        Buffers.GrowSpare(ReadAhead);
        StartReadAhead();
    }
}

// The helper reads the next buffer into the spare.
void TInputStream::StartReadAhead()
{
    Helper->Start([this, into = Buffers.Spare(), size = Buffers.SpareCapacity()] {
        HelperResult.Done = OsFile::Read(Handle, into, size, HelperResult.Got, HelperResult.Reason);
    });
}
