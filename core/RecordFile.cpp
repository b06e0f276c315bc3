#include "core/RecordFile.h"

#include "runtime/FileSystem.h"

#include <utility>

TRecordFile::TRecordFile(std::string fileName, TLineSkipReason lineSkipReason)
    : File(fileName), FileName(std::move(fileName)), LineSkipReason(lineSkipReason)
{
}

TRecordFile::~TRecordFile()
{
    if (Mode == fmOutput)
        File.Abandon();
}

bool TRecordFile::OpenInput()
{
    if (!File.IsReading()) {
        if (!File.IsStandard() && !FileExists(FileName))
            return false;
        File.Reset();
    }
    Mode = fmInput;
    return true;
}

void TRecordFile::StartLoad(TPageAssembler& assembler)
{
    assembler.Start();
    Report = TLoadReport{};
    ProgressBytes = 0;
}

void TRecordFile::PublishProgress()
{
    Progress->BytesRead.store(ProgressBytes, std::memory_order_relaxed);
    Progress->CheckCancelled();
}

void TRecordFile::NoteSkipped(std::string_view line)
{
    if (IsOtherFormatLine && IsOtherFormatLine(line))
        ++Report.OtherFormatLines;
    Report.SkippedLines.Add(File.LineNumber(), [this, line] { return LineSkipReason(line); });
}

void TRecordFile::StartOutput()
{
    File.Rewrite();
    Mode = fmOutput;
}

void TRecordFile::Close()
{
    if (Mode == fmClosed)
        return;
    File.Close();
    Mode = fmClosed;
}
