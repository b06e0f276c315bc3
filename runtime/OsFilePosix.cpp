// POSIX version of the text file's operating-system calls.
#include "runtime/OsFile.h"

#include "runtime/FaultInjection.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace OsFile {
namespace {

using FaultInjection::TOsCall;

// Files this process holds open for reading, by identity on disk, with how often each is open.
using TIdentity = std::pair<dev_t, ino_t>;
std::map<TIdentity, int> FilesOpenForReading;

bool Fail(std::string& reason, int error = errno)
{
    reason = std::strerror(error);
    return false;
}

// Each system call that can be made to fail goes through one of these.
bool Injected(TOsCall call)
{
    if (!FaultInjection::ShouldFail(call))
        return false;
    errno = EIO;
    return true;
}

int SysOpen(const char* path, int flags)
{
    if (Injected(TOsCall::Open))
        return -1;
    int fd;
    do
        fd = ::open(path, flags | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int SysMakeTemp(std::string& pathTemplate)
{
    if (Injected(TOsCall::Open))
        return -1;
    return ::mkostemp(pathTemplate.data(), O_CLOEXEC);
}

ssize_t SysRead(int fd, char* buffer, std::size_t size)
{
    if (Injected(TOsCall::Read))
        return -1;
    ssize_t got;
    do
        got = ::read(fd, buffer, size);
    while (got < 0 && errno == EINTR);
    return got;
}

ssize_t SysWrite(int fd, const char* data, std::size_t size)
{
    if (Injected(TOsCall::Write))
        return -1;
    ssize_t done;
    do
        done = ::write(fd, data, size);
    while (done < 0 && errno == EINTR);
    return done;
}

int SysSync(int fd)
{
    return Injected(TOsCall::Sync) ? -1 : ::fsync(fd);
}

int SysRename(const char* from, const char* to)
{
    return Injected(TOsCall::Rename) ? -1 : ::rename(from, to);
}

int SysClose(int fd)
{
    if (Injected(TOsCall::Close)) {
        ::close(fd);
        return -1;
    }
    return ::close(fd);
}

int ToFd(THandle handle)
{
    return static_cast<int>(handle);
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a replacement writes: path itself, or for a symbolic link the file it names, so that
// the link survives the replacement.
std::string ResolveTarget(const std::string& path)
{
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return target;
        std::string link(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
        if (length < 0)
            return target;
        link.resize(static_cast<std::size_t>(length));
        target = (!link.empty() && link.front() == '/') ? link : FolderOf(target) + "/" + link;
    }
    return target;
}

unsigned PermissionsForNewFile()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

} // namespace

bool IsFile(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool OpenForReading(const std::string& path, THandle& handle, std::string& reason)
{
    const int fd = SysOpen(path.c_str(), O_RDONLY);
    if (fd < 0)
        return Fail(reason);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return Fail(reason, error);
    }
    ++FilesOpenForReading[{info.st_dev, info.st_ino}];
    handle = fd;
    return true;
}

bool Read(THandle handle, char* buffer, std::size_t size, std::size_t& got, std::string& reason)
{
    const ssize_t result = SysRead(ToFd(handle), buffer, size);
    if (result < 0)
        return Fail(reason);
    got = static_cast<std::size_t>(result);
    return true;
}

bool CloseReading(THandle handle, std::string& reason)
{
    struct stat info {};
    if (::fstat(ToFd(handle), &info) == 0) {
        const auto entry = FilesOpenForReading.find({info.st_dev, info.st_ino});
        if (entry != FilesOpenForReading.end() && --entry->second == 0)
            FilesOpenForReading.erase(entry);
    }
    return SysClose(ToFd(handle)) == 0 || Fail(reason);
}

bool BeginReplace(const std::string& path, TReplacement& replacement, std::string& reason)
{
    if (path.empty())
        return Fail(reason, ENOENT);
    const std::string target = ResolveTarget(path);
    unsigned permissions = PermissionsForNewFile();
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return Fail(reason, EISDIR);
        if (FilesOpenForReading.count({info.st_dev, info.st_ino}) != 0) {
            reason = "The file is open for reading";
            return false;
        }
        if (::access(target.c_str(), W_OK) != 0)
            return Fail(reason);
        permissions = info.st_mode & 07777;
    }
    std::string tempPath = FolderOf(target) + "/." + NameOf(target) + ".ombrelune-XXXXXX";
    const int fd = SysMakeTemp(tempPath);
    if (fd < 0)
        return Fail(reason);
    replacement = {fd, target, tempPath, permissions};
    return true;
}

THandle StandardInput()
{
    return STDIN_FILENO;
}

THandle StandardOutput()
{
    return STDOUT_FILENO;
}

bool Write(THandle handle, const char* data, std::size_t size, std::string& reason)
{
    while (size > 0) {
        const ssize_t done = SysWrite(ToFd(handle), data, size);
        if (done < 0)
            return Fail(reason);
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

void StartWriteBack(THandle handle, std::uint64_t offset, std::uint64_t size) noexcept
{
#ifdef __linux__
    ::sync_file_range(ToFd(handle), static_cast<off_t>(offset), static_cast<off_t>(size),
                      SYNC_FILE_RANGE_WRITE);
#else
    (void)handle;
    (void)offset;
    (void)size;
#endif
}

bool CommitReplace(TReplacement& replacement, std::string& reason)
{
    const int fd = ToFd(replacement.Handle);
    replacement.Handle = NoHandle;
    bool done = SysSync(fd) == 0 && ::fchmod(fd, replacement.Permissions) == 0;
    int error = errno;
    if (SysClose(fd) != 0 && done) {
        done = false;
        error = errno;
    }
    if (done && SysRename(replacement.TempPath.c_str(), replacement.TargetPath.c_str()) != 0) {
        done = false;
        error = errno;
    }
    if (!done) {
        ::unlink(replacement.TempPath.c_str());
        return Fail(reason, error);
    }
    // Make the rename itself durable; the output is already complete if this cannot be done.
    const int folder = ::open(FolderOf(replacement.TargetPath).c_str(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void AbandonReplace(TReplacement& replacement) noexcept
{
    if (replacement.Handle == NoHandle)
        return;
    ::close(ToFd(replacement.Handle));
    replacement.Handle = NoHandle;
    ::unlink(replacement.TempPath.c_str());
}

} // namespace OsFile
