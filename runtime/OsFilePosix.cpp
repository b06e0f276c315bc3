// POSIX version of the text file's operating-system calls.
#include "runtime/OsFile.h"

#ifdef OMBRELUNE_FAULT_INJECTION
#include "runtime/FaultInjection.h"
#endif

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace OsFile {
namespace {

// Files this process holds open for reading, by identity on disk, with how often each is open.
using TIdentity = std::pair<dev_t, ino_t>;
std::map<TIdentity, int> FilesOpenForReading;

bool Fail(std::string& reason, int error = errno)
{
    reason = std::strerror(error);
    return false;
}

// Each system call that can fail goes through one of these, which asks first whether a test has
// made this call fail; only the build for test executables can answer yes.
bool Injected([[maybe_unused]] TOsCall call)
{
#ifdef OMBRELUNE_FAULT_INJECTION
    if (!FaultInjection::ShouldFail(call))
        return false;
    errno = EIO;
    return true;
#else
    return false;
#endif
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

// Replaces the last six characters of path with random letters and digits.
void RandomizeSuffix(std::string& path)
{
    static constexpr char Characters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Characters - 2);
    for (std::size_t k = path.size() - 6; k < path.size(); ++k)
        path[k] = Characters[pick(generator)];
}

// Creates a new file for writing under a name that no file has yet, made from pathTemplate by
// replacing its last six characters, as mkstemp does; but with the given mode, to which the
// system applies the umask (and a folder's default access list) as for any new file. The
// process's umask itself is never touched: another thread may be creating files.
int SysCreateTemp(std::string& pathTemplate, mode_t mode)
{
    if (Injected(TOsCall::Open))
        return -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        RandomizeSuffix(pathTemplate);
        int fd;
        do
            fd = ::open(pathTemplate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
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

// Closes a file open for reading and forgets that it is being read; on failure errno says why.
bool CloseAndForget(THandle handle) noexcept
{
    struct stat info {};
    if (::fstat(ToFd(handle), &info) == 0) {
        const auto entry = FilesOpenForReading.find({info.st_dev, info.st_ino});
        if (entry != FilesOpenForReading.end() && --entry->second == 0)
            FilesOpenForReading.erase(entry);
    }
    return SysClose(ToFd(handle)) == 0;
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
    return CloseAndForget(handle) || Fail(reason);
}

void ReleaseReading(THandle handle) noexcept
{
    CloseAndForget(handle);
}

// An output that replaces a file gets that file's mode at its commit, and stays private to its
// owner until then. A new output is created with the mode any new file gets here, and keeps it.
bool BeginReplace(const std::string& path, TReplacement& replacement, std::string& reason)
{
    if (path.empty())
        return Fail(reason, ENOENT);
    const std::string target = ResolveTarget(path);
    struct stat info {};
    const bool replacing = ::stat(target.c_str(), &info) == 0;
    if (replacing) {
        if (S_ISDIR(info.st_mode))
            return Fail(reason, EISDIR);
        if (FilesOpenForReading.count({info.st_dev, info.st_ino}) != 0) {
            reason = "The file is open for reading";
            return false;
        }
        if (::access(target.c_str(), W_OK) != 0)
            return Fail(reason);
    }
    std::string tempPath = FolderOf(target) + "/." + NameOf(target) + ".ombrelune-XXXXXX";
    const int fd = SysCreateTemp(tempPath, replacing ? 0600 : 0666);
    if (fd < 0)
        return Fail(reason);
    if (!replacing && ::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(tempPath.c_str());
        return Fail(reason, error);
    }
    replacement = {fd, target, tempPath, static_cast<unsigned>(info.st_mode & 07777)};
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
