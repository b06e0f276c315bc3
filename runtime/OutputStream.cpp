#include "runtime/OutputStream.h"

#include "runtime/Exception.h"

#include <algorithm>
#include <cstring>

TOutputStream::~TOutputStream()
{
    Abandon();
}

void TOutputStream::Raise(const char* verb, const std::string& reason) const
{
    throw EInOutError(InOutErrorMessage(verb, Name, Standard, reason));
}

// A name that another file took while the output was made is told apart, so that a front end can
// say it as it says an output that existed before.
void TOutputStream::RaiseOutputFailure(const char* verb, const std::string& reason) const
{
    if (Output.NameTaken)
        throw EFileExists(InOutErrorMessage(verb, Name, Standard, reason));
    Raise(verb, reason);
}

void TOutputStream::RaiseWriteFailure(const std::string& reason)
{
    Abandon();
    Raise("write", reason);
}

void TOutputStream::Open(const std::string& path, bool mayReplace)
{
    Buffers.Allocate();
    Name = path;
    Standard = false;
    std::string reason;
    if (!OsFile::BeginReplace(Name, mayReplace, Output, reason))
        RaiseOutputFailure("create", reason);
    StartWriting();
}

void TOutputStream::OpenStandard()
{
    Buffers.Allocate();
    Name = "standard output";
    Standard = true;
    Output = OsFile::TReplacement{};
    Output.Handle = OsFile::StandardOutput();
    StartWriting();
}

void TOutputStream::StartWriting()
{
    Writing = true;
    HelperResult = {};
    Waiting = 0;
    Written = WrittenBack = 0;
}

void TOutputStream::Close()
{
    if (!Writing)
        return;
    Flush();
    if (Helper) {
        Helper->Wait();
        if (!HelperResult.Done)
            RaiseWriteFailure(HelperResult.Reason);
        StopHelper();
    }
    Writing = false;
    std::string reason;
    if (!Standard && !OsFile::CommitReplace(Output, reason))
        RaiseOutputFailure("write", reason);
}

void TOutputStream::Abandon() noexcept
{
    if (!Writing)
        return;
    Writing = false;
    StopHelper();
    if (!Standard)
        OsFile::AbandonReplace(Output);
}

// Lets the helper's write under way end, so that nothing uses the file or the buffers any more.
void TOutputStream::StopHelper() noexcept
{
    Helper.reset();
}

// Fills the buffer to the brim before each write, whatever the bytes are: every write then covers
// whole pages of the file, which the system stores with less work than pieces of pages.
void TOutputStream::Put(std::string_view bytes)
{
    for (;;) {
        const std::size_t taken = std::min(Buffers.InUseCapacity() - Waiting, bytes.size());
        if (taken > 0)
            std::memcpy(Buffers.InUse() + Waiting, bytes.data(), taken);
        Waiting += taken;
        bytes.remove_prefix(taken);
        if (bytes.empty())
            return;
        Flush();
    }
}

// An output that fills the buffer starts a helper that writes each full buffer while the next one
// is filled here: the system's copying of the bytes then runs beside the making of them.
void TOutputStream::Flush()
{
    if (Waiting == 0)
        return;
    if (!Helper && !Standard)
        Helper = TWorker::TryStart();
    if (Helper)
        HandOver();
    else
        WriteOut(Buffers.InUse(), Waiting);
    Waiting = 0;
}

// Waits for the helper's write of the buffer before, raises its failure, then hands it this one and
// takes the other to fill.
void TOutputStream::HandOver()
{
    Helper->Wait();
    if (!HelperResult.Done)
        RaiseWriteFailure(HelperResult.Reason);
    Buffers.MakeSpare();
    Buffers.GrowSpare(Written);
    Buffers.Swap();
    Helper->Start([this, from = Buffers.Spare(), size = Waiting] {
        HelperResult.Done = WriteThrough(from, size, HelperResult.Reason);
    });
}

void TOutputStream::WriteOut(const char* bytes, std::size_t size)
{
    std::string reason;
    if (!WriteThrough(bytes, size, reason))
        RaiseWriteFailure(reason);
}

// Large outputs reach the disk while the rest is still being made, instead of all at the sync
// that ends them: that sync would otherwise wait for every byte.
bool TOutputStream::WriteThrough(const char* bytes, std::size_t size, std::string& reason)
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
