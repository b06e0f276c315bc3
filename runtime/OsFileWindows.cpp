// Windows version of the byte streams' operating-system calls. Paths arrive as UTF-8 and go to the
// wide-character calls; reasons come from the system's message table. Sharing is the system's
// own: a file open for reading is shared for reading only, so no program can open it for
// writing until it is closed.
#include "runtime/OsFile.h"

#include "runtime/WindowsText.h"
#ifdef OMBRELUNE_FAULT_INJECTION
#include "runtime/FaultInjection.h"
#endif

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>

namespace OsFile {
namespace {

// Windows has no error code that says this; the text is the one the program gives everywhere.
constexpr const char* IsAFolder = "Is a directory";

// The attributes a replacement carries over; the others describe how a file is stored, or are
// refused by the time the output is written (read-only).
constexpr DWORD CarriedAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                    FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                    FILE_ATTRIBUTE_OFFLINE;

// The most bytes handed to one ReadFile or WriteFile call, whose sizes are 32-bit.
constexpr std::size_t LargestTransfer = 1u << 30;

bool Fail(std::string& reason, DWORD error = GetLastError())
{
    reason = SystemErrorText(error);
    return false;
}

bool FailAsFolder(std::string& reason)
{
    reason = IsAFolder;
    return false;
}

// Each system call that can fail goes through one of these, which asks first whether a test has
// made this call fail; only the build for test executables can answer yes.
bool Injected([[maybe_unused]] TOsCall call)
{
#ifdef OMBRELUNE_FAULT_INJECTION
    if (!FaultInjection::ShouldFail(call))
        return false;
    SetLastError(ERROR_IO_DEVICE);
    return true;
#else
    return false;
#endif
}

HANDLE SysOpen(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags)
{
    if (Injected(TOsCall::Open))
        return INVALID_HANDLE_VALUE;
    return CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

bool SysRead(HANDLE file, char* buffer, DWORD size, DWORD& got)
{
    return !Injected(TOsCall::Read) && ReadFile(file, buffer, size, &got, nullptr);
}

bool SysWrite(HANDLE file, const char* data, DWORD size, DWORD& done)
{
    return !Injected(TOsCall::Write) && WriteFile(file, data, size, &done, nullptr);
}

bool SysSync(HANDLE file)
{
    return !Injected(TOsCall::Sync) && FlushFileBuffers(file);
}

bool SysClose(HANDLE file)
{
    if (Injected(TOsCall::Close)) {
        CloseHandle(file);
        SetLastError(ERROR_IO_DEVICE);
        return false;
    }
    return CloseHandle(file);
}

HANDLE ToHandle(THandle handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

THandle FromHandle(HANDLE handle)
{
    return reinterpret_cast<THandle>(handle);
}

bool ToWide(const std::string& path, std::wstring& wide, std::string& reason)
{
    return WideFromUtf8(path, wide) || Fail(reason, ERROR_NO_UNICODE_TRANSLATION);
}

// A wide path the program made itself from valid UTF-8.
std::wstring Wide(const std::string& path)
{
    std::wstring wide;
    WideFromUtf8(path, wide);
    return wide;
}

bool IsFolder(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The path of the file an open handle names, with every link resolved; fallback when the system
// cannot tell.
std::wstring FinalPathOf(HANDLE file, const std::wstring& fallback)
{
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length =
            GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return fallback;
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
    return fallback;
}

// A name for the temporary file of target, in target's own folder so that the replace is a rename
// within one volume: ".<name>.ombrelune-<process>-<n>".
std::wstring TemporaryNameFor(const std::wstring& target, unsigned serial)
{
    std::size_t nameStart = target.find_last_of(L"\\/");
    if (nameStart == std::wstring::npos)
        nameStart = (target.size() >= 2 && target[1] == L':') ? 2 : 0;
    else
        ++nameStart;
    return target.substr(0, nameStart) + L"." + target.substr(nameStart) + L".ombrelune-" +
           std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(serial);
}

// The file a replacement writes (path itself, or for a link the file it names) and its attributes
// (0 for a new file). Asks the system, by opening the target for writing, every question that
// decides whether it can be replaced: a file that any program holds open for reading and a file
// the user may not write fail here, before anything is written. A read-only file is refused by
// its attribute, as the replace call would refuse it: not every file system enforces the
// attribute on an open (Wine's, for one, when it runs as root).
bool CheckReplaceable(const std::wstring& path, std::wstring& target, DWORD& attributes,
                      bool& exists, std::string& reason)
{
    attributes = GetFileAttributesW(path.c_str());
    if (IsFolder(attributes))
        return FailAsFolder(reason);
    target = path;
    exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!exists) {
        attributes = 0;
        return true;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return Fail(reason, ERROR_ACCESS_DENIED);
    const HANDLE probe = CreateFileW(path.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return Fail(reason);
    target = FinalPathOf(probe, path);
    CloseHandle(probe);
    attributes = GetFileAttributesW(target.c_str());
    attributes = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes & CarriedAttributes;
    return true;
}

// Puts the finished temporary file in place of the target. An existing target goes through the
// system's replace call, which gives the new file the security and creation time of the one it
// replaces; its attributes are given beforehand, as not every version of the call carries them
// over. A new target is a plain rename, written through to disk, that fails if the name was taken
// in the meantime (ERROR_ALREADY_EXISTS). keptTemporary turns true in the
// one case where the system has already removed the target but could not move the new file in:
// the temporary file then holds the only copy of the output and stays.
bool PutInPlace(const std::wstring& temporary, const std::wstring& target, TOutputKind kind,
                bool& keptTemporary)
{
    keptTemporary = false;
    if (Injected(TOsCall::Rename))
        return false;
    if (kind == TOutputKind::Create)
        return MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr))
        return true;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
        SetLastError(error);
        return false;
    }
    if (MoveFileExW(temporary.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    keptTemporary = error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
    return false;
}

// The prefix of the system's device namespace, and of named pipes within it.
constexpr std::string_view DeviceNamespace = "\\\\.\\";
constexpr std::string_view PipeNamespace = "\\\\.\\PIPE\\";

// path in upper case (ASCII letters only), with backslashes only: device names are compared so.
std::string DeviceSpelling(const std::string& path)
{
    std::string name = path;
    std::replace(name.begin(), name.end(), '/', '\\');
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return name;
}

// name: as DeviceSpelling gives it.
bool IsPipeName(const std::string& name)
{
    return name.starts_with(PipeNamespace) && name.size() > PipeNamespace.size();
}

// Opens path for writing when it names a device or a pipe (NUL, CON, COM1, \\.\pipe\...), which
// is written in place through this one handle: a pipe's server sees a single client, and a device
// has no folder for a temporary file. isDevice stays false, with nothing open, for anything else,
// which goes on to be replaced; a pipe that cannot be opened (none of that name, or all of its
// instances busy) fails here.
bool OpenIfDevice(const std::string& path, const std::wstring& wide, TReplacement& replacement,
                  bool& isDevice, std::string& reason)
{
    isDevice = false;
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return !IsPipeName(DeviceSpelling(path)) || Fail(reason, error);
    }
    if (GetFileType(file) == FILE_TYPE_DISK) {
        CloseHandle(file);
        return true;
    }
    isDevice = true;
    replacement.Handle = FromHandle(file);
    replacement.Kind = TOutputKind::InPlace;
    replacement.TargetPath = path;
    return true;
}

// Names of temporary files that exist while an output is under way, for the console's control
// handler (Ctrl+C, Ctrl+Break, the console closed): it removes them before the process ends. The
// files are opened shared for deletion, so that the name goes at once and the file with the last
// handle. Fixed storage, as for the POSIX signal handler: a slot is marked used only once its name
// is complete.
struct TLitter {
    std::atomic<bool> Used{false};
    std::array<wchar_t, 32768> Name{};
};
std::array<TLitter, 4> Litter;
std::mutex LitterLock;

BOOL WINAPI RemoveLitterOnConsoleEvent(DWORD)
{
    RemoveTemporaryFiles();
    return FALSE; // the next handler, in the end the system's own, ends the process
}

void RememberLitter(const std::wstring& name)
{
    static std::once_flag once;
    std::call_once(once, [] { SetConsoleCtrlHandler(RemoveLitterOnConsoleEvent, TRUE); });
    const std::lock_guard lock(LitterLock);
    for (TLitter& litter : Litter) {
        if (litter.Used.load(std::memory_order_relaxed) || name.size() >= litter.Name.size())
            continue;
        std::copy(name.begin(), name.end(), litter.Name.begin());
        litter.Name[name.size()] = L'\0';
        litter.Used.store(true, std::memory_order_release);
        return;
    }
}

void ForgetLitter(const std::wstring& name)
{
    const std::lock_guard lock(LitterLock);
    for (TLitter& litter : Litter) {
        if (litter.Used.load(std::memory_order_relaxed) && name == litter.Name.data()) {
            litter.Used.store(false, std::memory_order_release);
            return;
        }
    }
}

} // namespace

void RemoveTemporaryFiles() noexcept
{
    for (TLitter& litter : Litter) {
        if (litter.Used.load(std::memory_order_acquire))
            DeleteFileW(litter.Name.data());
    }
}

bool IsFile(const std::string& path)
{
    std::wstring wide;
    if (path.empty() || !WideFromUtf8(path, wide))
        return false;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !IsFolder(attributes);
}

bool IsFolder(const std::string& path)
{
    std::wstring wide;
    return !path.empty() && WideFromUtf8(path, wide) && IsFolder(GetFileAttributesW(wide.c_str()));
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path)
{
    std::wstring wide;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !WideFromUtf8(path, wide) ||
        !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) ||
        IsFolder(data.dwFileAttributes) || (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0)
        return std::nullopt;
    return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// The null device and the console, by their names in any case, also in the device namespace
// (\\.\NUL), and every named pipe: none of them holds a file that an output could replace.
bool IsStreamOrNullDevice(const std::string& path)
{
    std::string name = DeviceSpelling(path);
    if (IsPipeName(name))
        return true;
    if (name.starts_with(DeviceNamespace))
        name.erase(0, DeviceNamespace.size());
    return name == "NUL" || name == "CON" || name == "CONOUT$";
}

bool OpenForReading(const std::string& path, THandle& handle, std::string& reason)
{
    std::wstring wide;
    if (!ToWide(path, wide, reason))
        return false;
    const HANDLE file =
        SysOpen(wide, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return IsFolder(GetFileAttributesW(wide.c_str())) ? FailAsFolder(reason)
                                                          : Fail(reason, error);
    }
    handle = FromHandle(file);
    return true;
}

// A pipe whose writer has gone answers ERROR_BROKEN_PIPE: for its reader, the end of the input.
bool Read(THandle handle, char* buffer, std::size_t size, std::size_t& got, std::string& reason)
{
    DWORD done = 0;
    if (!SysRead(ToHandle(handle), buffer, static_cast<DWORD>(std::min(size, LargestTransfer)),
                 done) &&
        GetLastError() != ERROR_BROKEN_PIPE)
        return Fail(reason);
    got = done;
    return true;
}

bool CloseReading(THandle handle, std::string& reason)
{
    return SysClose(ToHandle(handle)) || Fail(reason);
}

void ReleaseReading(THandle handle) noexcept
{
    SysClose(ToHandle(handle));
}

// The raw handles, beneath the C library's streams and their text mode.
THandle StandardInput()
{
    return FromHandle(GetStdHandle(STD_INPUT_HANDLE));
}

THandle StandardOutput()
{
    return FromHandle(GetStdHandle(STD_OUTPUT_HANDLE));
}

bool BeginReplace(const std::string& path, bool mayReplace, TReplacement& replacement,
                  std::string& reason)
{
    replacement = TReplacement{};
    if (path.empty())
        return Fail(reason, ERROR_PATH_NOT_FOUND);
    std::wstring wide;
    if (!ToWide(path, wide, reason))
        return false;
    if (mayReplace) {
        bool isDevice = false;
        if (!OpenIfDevice(path, wide, replacement, isDevice, reason))
            return false;
        if (isDevice)
            return true;
    }
    std::wstring target;
    DWORD attributes = 0;
    bool exists = false;
    if (!CheckReplaceable(wide, target, attributes, exists, reason))
        return false;
    if (exists && !mayReplace) {
        replacement.NameTaken = true;
        return Fail(reason, ERROR_FILE_EXISTS);
    }
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring temporary = TemporaryNameFor(target, ++serial);
        const HANDLE file =
            SysOpen(temporary, GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (file != INVALID_HANDLE_VALUE) {
            RememberLitter(temporary);
            replacement.Handle = FromHandle(file);
            replacement.Kind = exists ? TOutputKind::Replace : TOutputKind::Create;
            replacement.TargetPath = Utf8FromWide(target);
            replacement.TempPath = Utf8FromWide(temporary);
            replacement.Permissions = attributes;
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return Fail(reason);
    }
    return Fail(reason, ERROR_FILE_EXISTS);
}

bool Write(THandle handle, const char* data, std::size_t size, std::string& reason)
{
    while (size > 0) {
        DWORD done = 0;
        if (!SysWrite(ToHandle(handle), data, static_cast<DWORD>(std::min(size, LargestTransfer)),
                      done))
            return Fail(reason);
        data += done;
        size -= done;
    }
    return true;
}

// On Windows the cache manager's lazy writer starts putting written pages on disk on its own.
void StartWriteBack(THandle, std::uint64_t, std::uint64_t) noexcept {}

bool CommitReplace(TReplacement& replacement, std::string& reason)
{
    const HANDLE file = ToHandle(std::exchange(replacement.Handle, NoHandle));
    if (replacement.Kind == TOutputKind::InPlace)
        return SysClose(file) || Fail(reason);
    bool done = SysSync(file);
    DWORD error = GetLastError();
    if (!SysClose(file) && done) {
        done = false;
        error = GetLastError();
    }
    const std::wstring temporary = Wide(replacement.TempPath);
    if (done && replacement.Permissions != 0 &&
        !SetFileAttributesW(temporary.c_str(), replacement.Permissions)) {
        done = false;
        error = GetLastError();
    }
    bool keptTemporary = false;
    if (done &&
        !PutInPlace(temporary, Wide(replacement.TargetPath), replacement.Kind, keptTemporary)) {
        done = false;
        error = GetLastError();
    }
    ForgetLitter(temporary);
    if (done)
        return true;
    replacement.NameTaken = replacement.Kind == TOutputKind::Create &&
                            (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS);
    Fail(reason, error);
    if (keptTemporary)
        reason += "; the output is kept in \"" + replacement.TempPath + "\"";
    else
        DeleteFileW(temporary.c_str());
    return false;
}

void AbandonReplace(TReplacement& replacement) noexcept
{
    if (replacement.Handle == NoHandle)
        return;
    CloseHandle(ToHandle(std::exchange(replacement.Handle, NoHandle)));
    if (replacement.Kind == TOutputKind::InPlace)
        return;
    // The wide name takes memory; without it, the temporary file stays where it is.
    try {
        const std::wstring temporary = Wide(replacement.TempPath);
        DeleteFileW(temporary.c_str());
        ForgetLitter(temporary);
    } catch (const std::bad_alloc&) {
    }
}

} // namespace OsFile
