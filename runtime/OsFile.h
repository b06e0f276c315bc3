// The operating-system calls behind the byte streams, kept in one small place so that each platform
// supplies its own version. Every call answers true on success; on failure it answers false and
// puts the system's reason, as text, into `reason`. Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace OsFile {

using THandle = std::intptr_t;
inline constexpr THandle NoHandle = -1;

// The kinds of system call behind these operations that can fail.
// Unnamed stands for the creation of a temporary file without a name; a test that makes it fail
// makes the output take a named temporary file instead, as on a file system without unnamed ones.
enum class TOsCall { Open, Read, Write, Sync, Rename, Close, Unnamed };
inline constexpr int OsCallKinds = 7;

// True when path names something that exists and is not a folder.
bool IsFile(const std::string& path);
// True when path names an existing folder.
bool IsFolder(const std::string& path);
// The size of the ordinary file at path; none for anything else (a device, a FIFO, a folder) or
// when it cannot be told.
std::optional<std::uint64_t> RegularFileSize(const std::string& path);
// True when path names one of the process's open files (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N) or the null device; on Windows NUL, CON or a named pipe (\\.\pipe\...):
// writing it replaces nothing that could be lost.
bool IsStreamOrNullDevice(const std::string& path);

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

// How an output reaches its target.
enum class TOutputKind {
    // A new file: it is given its name only at the commit, and only if the name is still free.
    Create,
    // An existing ordinary file: the new content, complete, takes its place by rename and keeps
    // its owner, mode and attributes.
    Replace,
    // Anything that is not an ordinary file (a device, a FIFO, an open stream of the process): it
    // is written as it goes and stays what it is; what was written stays written on failure.
    InPlace,
};

// An output under construction. Create and Replace write a temporary file in the target's real
// folder; where the system can, that file has no name at all until the commit, so that nothing is
// left behind whatever ends the process.
struct TReplacement {
    THandle Handle = NoHandle; // what the bytes are written to
    TOutputKind Kind = TOutputKind::Create;
    std::string TargetPath;    // the target; on POSIX its name in Folder
    std::string TempPath;      // the temporary file's name; empty while it has none
    THandle Folder = NoHandle; // POSIX: the target's real folder, as the kernel resolved it
    THandle Target = NoHandle; // POSIX: the file replaced, as the kernel resolved it
    unsigned Permissions = 0;  // the mode bits (POSIX) or attributes (Windows) the output gets
    // POSIX: the target was made empty through a dangling symbolic link for this output, and is
    // removed again if the output is abandoned.
    bool CreatedTarget = false;
    // The failure was that the name is taken by a file the output may not replace.
    bool NameTaken = false;
};

// Checks that path can be written (not empty, not a folder, not open for reading, writable) and
// starts the output. Symbolic links are followed by the system itself, with its protections; a
// link that names nothing is written through only when mayReplace is true. Unless mayReplace is
// true, a target that exists, or a name that is taken by the commit, is refused with NameTaken
// set. Nothing at path changes before the commit, but for a dangling link's new empty target.
bool BeginReplace(const std::string& path, bool mayReplace, TReplacement& replacement,
                  std::string& reason);
bool Write(THandle handle, const char* data, std::size_t size, std::string& reason);
// Asks the system to start writing the size bytes from offset on to disk now, without waiting for
// them, so that the sync in CommitReplace finds little left to wait for. Only a hint: where the
// system has no such request it does nothing, and a failure of the disk shows at that sync.
void StartWriteBack(THandle handle, std::uint64_t offset, std::uint64_t size) noexcept;
// Syncs the temporary file to disk, gives it the owner, permissions and attributes of the file it
// replaces, and puts it in place of the target: a new file only where the name is still free. On
// failure the temporary file is removed and the target is left as it was. An output written in
// place is only closed.
bool CommitReplace(TReplacement& replacement, std::string& reason);
// Closes and removes the temporary file; the target stays as it was (an output written in place
// keeps what it got). Reports nothing, so that a destructor can call it.
void AbandonReplace(TReplacement& replacement) noexcept;

#ifdef _WIN32
// What the console's control handler does on Ctrl+C, Ctrl+Break or the console's closing, before
// the process ends: removes every temporary output file. Open for tests.
void RemoveTemporaryFiles() noexcept;
#endif

} // namespace OsFile
