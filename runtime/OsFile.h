// The operating-system calls behind the text file, kept in one small place so that each platform
// supplies its own version. Every call answers true on success; on failure it answers false and
// puts the system's reason, as text, into `reason`. Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace OsFile {

using THandle = std::intptr_t;
inline constexpr THandle NoHandle = -1;

// The kinds of system call behind these operations that can fail.
enum class TOsCall { Open, Read, Write, Sync, Rename, Close };

// True when path names something that exists and is not a folder.
bool IsFile(const std::string& path);

// Opens an existing file for reading, shared for reading only: while it stays open, no text
// file of this program can open the same file for writing, however its path is spelled. (On
// Windows the system itself refuses every program that asks to write it.)
bool OpenForReading(const std::string& path, THandle& handle, std::string& reason);
// Reads up to size bytes; got is 0 at the end of the file.
bool Read(THandle handle, char* buffer, std::size_t size, std::size_t& got, std::string& reason);
bool CloseReading(THandle handle, std::string& reason);
// Closes a file open for reading for a reader that is being released: as CloseReading, but a
// failure is not reported and nothing is allocated, so that a destructor can call it.
void ReleaseReading(THandle handle) noexcept;

// The process's standard input and output as handles for Read and Write, which pass bytes as
// they are: no line end is translated, on any system. They stay the process's: nobody closes them.
THandle StandardInput();
THandle StandardOutput();

// An output under construction: a temporary file in the target's folder that replaces the
// target only when it is committed.
struct TReplacement {
    THandle Handle = NoHandle;
    std::string TargetPath; // the file that is replaced; a symbolic link is followed to it
    std::string TempPath;
    unsigned Permissions = 0; // the mode bits (POSIX) or attributes (Windows) the output gets
};

// Checks that path can be replaced (not empty, not a folder, not open for reading, writable)
// and creates the temporary file. Nothing at path is touched.
bool BeginReplace(const std::string& path, TReplacement& replacement, std::string& reason);
bool Write(THandle handle, const char* data, std::size_t size, std::string& reason);
// Asks the system to start writing the size bytes from offset on to disk now, without waiting for
// them, so that the sync in CommitReplace finds little left to wait for. Only a hint: where the
// system has no such request it does nothing, and a failure of the disk shows at that sync.
void StartWriteBack(THandle handle, std::uint64_t offset, std::uint64_t size) noexcept;
// Syncs the temporary file to disk, gives it the permissions or attributes of the file it
// replaces, closes it and renames it over the target. On failure the temporary file is removed and
// the target is left as it was.
bool CommitReplace(TReplacement& replacement, std::string& reason);
// Closes and removes the temporary file; the target stays as it was. Reports nothing, so that a
// destructor can call it.
void AbandonReplace(TReplacement& replacement) noexcept;

} // namespace OsFile
