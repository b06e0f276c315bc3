// POSIX version of the byte streams' operating-system calls.
#include "runtime/OsFile.h"

#ifdef OMBRELUNE_FAULT_INJECTION
#include "runtime/FaultInjection.h"
#endif

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

// Makes a system call again as long as a signal interrupts it before it did anything, and answers
// what the last call answered.
template <typename TCall> auto RetryOnInterrupt(TCall call)
{
    decltype(call()) result;
    do
        result = call();
    while (result < 0 && errno == EINTR);
    return result;
}

int SysOpen(const char* path, int flags)
{
    if (Injected(TOsCall::Open))
        return -1;
    return RetryOnInterrupt([&] { return ::open(path, flags | O_CLOEXEC); });
}

ssize_t SysRead(int fd, char* buffer, std::size_t size)
{
    if (Injected(TOsCall::Read))
        return -1;
    return RetryOnInterrupt([&] { return ::read(fd, buffer, size); });
}

ssize_t SysWrite(int fd, const char* data, std::size_t size)
{
    if (Injected(TOsCall::Write))
        return -1;
    return RetryOnInterrupt([&] { return ::write(fd, data, size); });
}

int SysSync(int fd)
{
    return Injected(TOsCall::Sync) ? -1 : ::fsync(fd);
}

// The steps that give the output its final name go through this test first.
bool RenameInjected()
{
    return Injected(TOsCall::Rename);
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

// Names of temporary files that exist while an output is under way, kept for the handler of the
// signals that end a process, which removes them before the process ends. Fixed storage: a name is
// copied in before its slot is marked used and the mark is taken off before anything else changes,
// so that the handler never reads half a name, and it calls nothing but unlinkat and raise.
struct TLitter {
    std::atomic<bool> Used{false};
    int Folder = -1;
    std::array<char, NAME_MAX + 1> Name{};
};
std::array<TLitter, 8> Litter;
std::mutex LitterLock;
// Every signal whose default action ends the process and that a process may catch, but SIGPIPE
// and SIGXFSZ, which the programs ignore (IgnoreWriteSignals).
constexpr int EndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

extern "C" void RemoveLitterAndEnd(int signal)
{
    for (TLitter& litter : Litter) {
        if (litter.Used.load(std::memory_order_acquire))
            ::unlinkat(litter.Folder, litter.Name.data(), 0);
    }
    // The action is the default again (SA_RESETHAND): once this handler returns, the signal ends
    // the process as it would have, and the shell sees which signal it was.
    ::raise(signal);
}

// Catches the ending signals where they are at their default action, so that they remove the
// temporary files before they end the process. A signal the process ignores, or handles in its own
// way (a sanitizer's handler of SIGSEGV, say), is left as it is.
void CatchEndingSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : EndingSignals) {
            struct sigaction old {};
            if (::sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 ||
                old.sa_handler != SIG_DFL)
                continue;
            struct sigaction action {};
            action.sa_handler = RemoveLitterAndEnd;
            sigemptyset(&action.sa_mask);
            for (const int other : EndingSignals)
                sigaddset(&action.sa_mask, other);
            action.sa_flags = SA_RESETHAND;
            ::sigaction(signal, &action, nullptr);
        }
    });
}

// The temporary file name in folder is removed if a signal ends the process before ForgetLitter.
void RememberLitter(int folder, const std::string& name)
{
    CatchEndingSignals();
    const std::lock_guard lock(LitterLock);
    for (TLitter& litter : Litter) {
        if (litter.Used.load(std::memory_order_relaxed) || name.size() > NAME_MAX)
            continue;
        litter.Folder = folder;
        std::memcpy(litter.Name.data(), name.c_str(), name.size() + 1);
        litter.Used.store(true, std::memory_order_release);
        return;
    }
}

void ForgetLitter(int folder, const std::string& name)
{
    const std::lock_guard lock(LitterLock);
    for (TLitter& litter : Litter) {
        if (litter.Used.load(std::memory_order_relaxed) && litter.Folder == folder &&
            name == litter.Name.data()) {
            litter.Used.store(false, std::memory_order_release);
            return;
        }
    }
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

std::string ProcessFdPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// The descriptor number of the names /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N;
// -1 for every other path.
int StreamNamed(const std::string& path)
{
    if (path == "/dev/stdout")
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!path.starts_with(prefix) || path.size() == prefix.size() ||
            path.size() > prefix.size() + 9)
            continue;
        const std::string digits = path.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") == std::string::npos)
            return std::atoi(digits.c_str());
    }
    return -1;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Replaces the last six characters of name with random letters and digits.
void RandomizeSuffix(std::string& name)
{
    static constexpr char Characters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Characters - 2);
    for (std::size_t k = name.size() - 6; k < name.size(); ++k)
        name[k] = Characters[pick(generator)];
}

// A hidden name beside target's for a temporary file: ".<name>.ombrelune-XXXXXX", with the name
// cut short where needed so that the whole stays within the system's limit of a name.
std::string TemporaryNameFor(const std::string& target)
{
    constexpr std::size_t Decoration = 1 + 11 + 6; // ".", ".ombrelune-", suffix
    std::string name(1, '.');
    name.append(target, 0, NAME_MAX - Decoration);
    name.append(".ombrelune-XXXXXX");
    RandomizeSuffix(name);
    return name;
}

// Creates a new file named after target in folder, under a name no file has yet, as mkstemp
// does; but with the given mode, to which the system applies the umask (and a folder's default
// access list) as for any new file. The process's umask itself is never touched: another thread
// may be creating files. The name, set only when the file was made, is remembered for the signal
// handler.
int CreateNamedTemp(int folder, const std::string& target, mode_t mode, std::string& name)
{
    if (Injected(TOsCall::Open))
        return -1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string tried = TemporaryNameFor(target);
        const int fd = RetryOnInterrupt([&] {
            return ::openat(folder, tried.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        });
        if (fd >= 0) {
            RememberLitter(folder, tried);
            name = std::move(tried);
        }
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Creates a file without a name in folder, which the system removes by itself however the process
// ends, and which is given its name at the commit through its entry in /proc. -1 with errno when
// the file system has no such files (or /proc is not there to name it by).
int CreateUnnamedTemp(int folder, mode_t mode)
{
#ifdef O_TMPFILE
    if (Injected(TOsCall::Unnamed)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    if (Injected(TOsCall::Open))
        return -1;
    const int fd = RetryOnInterrupt(
        [&] { return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode); });
    if (fd >= 0 && ::access(ProcessFdPath(fd).c_str(), F_OK) != 0) {
        ::close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    return fd;
#else
    (void)folder;
    (void)mode;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// Errors by which a file system says it has no unnamed files.
bool LacksUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// The temporary file of an output: unnamed where the system has such files, else named.
bool CreateTemp(TReplacement& replacement, mode_t mode, std::string& reason)
{
    const int folder = ToFd(replacement.Folder);
    int fd = CreateUnnamedTemp(folder, mode);
    if (fd < 0 && LacksUnnamedFiles(errno))
        fd = CreateNamedTemp(folder, replacement.TargetPath, mode, replacement.TempPath);
    if (fd < 0)
        return Fail(reason);
    replacement.Handle = fd;
    return true;
}

// Opens folder for the output's operations, which go by descriptor from now on: whatever happens
// to the path, the output lands where the checks were made.
bool OpenFolder(const std::string& path, TReplacement& replacement, std::string& reason)
{
    const int folder = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return Fail(reason);
    replacement.Folder = folder;
    return true;
}

// Where the file open as target lies, as the kernel resolved it: its real folder and its name
// there, checked to name that very file.
bool FindRealPlace(int target, const std::string& path, TReplacement& replacement,
                   std::string& reason)
{
    std::string real(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t length = ::readlink(ProcessFdPath(target).c_str(), real.data(), real.size());
    struct stat info {};
    if (length > 0 && real.front() == '/') {
        real.resize(static_cast<std::size_t>(length));
    } else if (::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        real = path; // no /proc: a path that is no link is its own place
    } else {
        reason = "Cannot tell where the symbolic link leads without /proc";
        return false;
    }
    if (!OpenFolder(FolderOf(real), replacement, reason))
        return false;
    replacement.TargetPath = NameOf(real);
    struct stat there {};
    struct stat opened {};
    if (::fstatat(ToFd(replacement.Folder), replacement.TargetPath.c_str(), &there,
                  AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstat(target, &opened) != 0 || !SameFile(there, opened)) {
        reason = "The file moved while it was being opened";
        return false;
    }
    return true;
}

// A file that is not ordinary: written as it goes, through a descriptor of its own.
bool BeginInPlace(const std::string& path, const struct stat& resolved, TReplacement& replacement,
                  std::string& reason)
{
    const int fd = SysOpen(path.c_str(), O_WRONLY | O_NOCTTY);
    if (fd < 0)
        return Fail(reason);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !SameFile(opened, resolved)) {
        ::close(fd);
        reason = "The file changed while it was being opened";
        return false;
    }
    replacement.Handle = fd;
    replacement.Kind = TOutputKind::InPlace;
    return true;
}

// One of the process's own open streams: written through a copy of its descriptor, at its
// position and with its flags (appending for ">> log").
bool BeginOnStream(int stream, TReplacement& replacement, std::string& reason)
{
    const int fd = ::fcntl(stream, F_DUPFD_CLOEXEC, 3);
    if (fd < 0)
        return Fail(reason);
    replacement.Handle = fd;
    replacement.Kind = TOutputKind::InPlace;
    return true;
}

// An existing ordinary file, open as target: checked, then replaced from its real folder.
bool BeginOnFile(int target, const std::string& path, const struct stat& info, bool mayReplace,
                 TReplacement& replacement, std::string& reason)
{
    if (!mayReplace) {
        replacement.NameTaken = true;
        return Fail(reason, EEXIST);
    }
    if (FilesOpenForReading.count({info.st_dev, info.st_ino}) != 0) {
        reason = "The file is open for reading";
        return false;
    }
    // A rename would part the file from its other names, and writing into it would leave it
    // half written on a failure: neither keeps a promise, so such a file is not replaced.
    if (info.st_nlink > 1) {
        reason = "The file has " + std::to_string(info.st_nlink) +
                 " hard links; replacing it would part them";
        return false;
    }
    if (!FindRealPlace(target, path, replacement, reason))
        return false;
    if (::faccessat(ToFd(replacement.Folder), replacement.TargetPath.c_str(), W_OK, 0) != 0)
        return Fail(reason);
    replacement.Target = target;
    replacement.Kind = TOutputKind::Replace;
    replacement.Permissions = info.st_mode & 07777;
    return CreateTemp(replacement, 0600, reason);
}

// No file at path: the output is created in the folder the path names.
bool BeginOnNewName(const std::string& path, TReplacement& replacement, std::string& reason)
{
    replacement.TargetPath = NameOf(path);
    if (replacement.TargetPath.empty() || replacement.TargetPath == "." ||
        replacement.TargetPath == "..")
        return Fail(reason, EISDIR);
    if (!OpenFolder(FolderOf(path), replacement, reason))
        return false;
    replacement.Kind = TOutputKind::Create;
    if (!CreateTemp(replacement, 0666, reason))
        return false;
    struct stat info {};
    if (::fstat(ToFd(replacement.Handle), &info) != 0)
        return Fail(reason);
    replacement.Permissions = info.st_mode & 07777;
    return true;
}

// A symbolic link that names nothing is written through only when the output may replace: the
// system creates its target, empty, and that file is then replaced as any other.
bool BeginThroughDanglingLink(const std::string& path, bool mayReplace, TReplacement& replacement,
                              std::string& reason)
{
    if (!mayReplace) {
        reason = "Not writing through a dangling symbolic link";
        return false;
    }
    const int fd = RetryOnInterrupt(
        [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666); });
    struct stat info {};
    if (fd < 0)
        return Fail(reason);
    replacement.Target = fd;
    replacement.CreatedTarget = true;
    if (::fstat(fd, &info) != 0)
        return Fail(reason);
    if (!BeginOnFile(fd, path, info, mayReplace, replacement, reason))
        return false;
    RememberLitter(ToFd(replacement.Folder), replacement.TargetPath);
    return true;
}

void CloseIfOpen(THandle& handle) noexcept
{
    if (handle != NoHandle)
        ::close(ToFd(handle));
    handle = NoHandle;
}

// Closes every descriptor an output holds.
void CloseAll(TReplacement& replacement) noexcept
{
    CloseIfOpen(replacement.Handle);
    CloseIfOpen(replacement.Target);
    CloseIfOpen(replacement.Folder);
}

// Takes back what an output made, its temporary file and a target it created, and closes every
// descriptor it holds.
void Undo(TReplacement& replacement) noexcept
{
    const int folder = ToFd(replacement.Folder);
    if (!replacement.TempPath.empty()) {
        ::unlinkat(folder, replacement.TempPath.c_str(), 0);
        ForgetLitter(folder, replacement.TempPath);
    }
    if (replacement.CreatedTarget) {
        struct stat there {};
        struct stat created {};
        if (::fstatat(folder, replacement.TargetPath.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            ::fstat(ToFd(replacement.Target), &created) == 0 && SameFile(there, created))
            ::unlinkat(folder, replacement.TargetPath.c_str(), 0);
        ForgetLitter(folder, replacement.TargetPath);
    }
    CloseAll(replacement);
}

// Gives the new file the owner and group of the one it replaces where the process may (a group
// alone where the owner may not change), then its mode, then every extended attribute, the
// access lists among them: last, since a change of owner clears some of them, and an access list
// sets the mode's group bits to its mask. An attribute that cannot be set (a file system without
// it, a name the process may not write) is passed over: the file is the output all the same.
bool KeepWhatItWas(TReplacement& replacement)
{
    const int fd = ToFd(replacement.Handle);
    struct stat old {};
    if (replacement.Kind == TOutputKind::Replace && ::fstat(ToFd(replacement.Target), &old) == 0 &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    if (::fchmod(fd, replacement.Permissions) != 0)
        return false;
    if (replacement.Kind != TOutputKind::Replace)
        return true;
    const std::string source = ProcessFdPath(ToFd(replacement.Target));
    const ssize_t listSize = ::listxattr(source.c_str(), nullptr, 0);
    if (listSize <= 0)
        return true;
    std::vector<char> names(static_cast<std::size_t>(listSize));
    const ssize_t got = ::listxattr(source.c_str(), names.data(), names.size());
    std::vector<char> value;
    for (ssize_t at = 0; at < got; at += static_cast<ssize_t>(std::strlen(&names[at])) + 1) {
        const char* name = &names[static_cast<std::size_t>(at)];
        const ssize_t size = ::getxattr(source.c_str(), name, nullptr, 0);
        if (size < 0)
            continue;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t read = ::getxattr(source.c_str(), name, value.data(), value.size());
        if (read >= 0)
            (void)::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(read), 0);
    }
    return true;
}

// Gives the unnamed temporary file a name in the folder; false with errno EEXIST when it is taken.
bool LinkUnnamed(const TReplacement& replacement, const std::string& name)
{
    return ::linkat(AT_FDCWD, ProcessFdPath(ToFd(replacement.Handle)).c_str(),
                    ToFd(replacement.Folder), name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Moves the named temporary file to the target's name only while that name is free: with
// RENAME_NOREPLACE where the file system has it, else by a link and an unlink, and where it has no
// links either, by a rename after a last look.
bool RenameIfFree(int folder, const std::string& from, const std::string& to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
#endif
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0) {
        ::unlinkat(folder, from.c_str(), 0);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return false;
    struct stat info {};
    if (::fstatat(folder, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0;
}

// Gives the unnamed temporary file of a replacement a hidden name beside the target, since a link
// cannot replace a file and a rename needs a name to move. The name exists only until the rename
// that follows; the signal handler knows it.
bool LinkUnderTemporaryName(TReplacement& replacement)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TemporaryNameFor(replacement.TargetPath);
        if (LinkUnnamed(replacement, name)) {
            RememberLitter(ToFd(replacement.Folder), name);
            replacement.TempPath = std::move(name);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Before the temporary file is closed: an unnamed one must have a name by then, or closing it
// would drop it. A new output takes the target's name here, if it is still free.
bool NameBeforeClose(TReplacement& replacement, bool& linkedAsTarget)
{
    linkedAsTarget = false;
    if (!replacement.TempPath.empty())
        return true;
    if (replacement.Kind == TOutputKind::Replace)
        return LinkUnderTemporaryName(replacement);
    if (RenameInjected() || !LinkUnnamed(replacement, replacement.TargetPath))
        return false;
    linkedAsTarget = true;
    return true;
}

// After the close: a named temporary file takes the target's place, a new output's only while the
// name is free.
bool MoveInPlace(TReplacement& replacement)
{
    if (replacement.TempPath.empty())
        return true;
    if (RenameInjected())
        return false;
    const int folder = ToFd(replacement.Folder);
    const bool moved = replacement.Kind == TOutputKind::Create
                           ? RenameIfFree(folder, replacement.TempPath, replacement.TargetPath)
                           : ::renameat(folder, replacement.TempPath.c_str(), folder,
                                        replacement.TargetPath.c_str()) == 0;
    if (!moved)
        return false;
    ForgetLitter(folder, std::exchange(replacement.TempPath, {}));
    if (replacement.CreatedTarget)
        ForgetLitter(folder, replacement.TargetPath);
    replacement.CreatedTarget = false;
    return true;
}

// Removes the target a new output was linked as, after a failure that came too late to keep it
// from the name; written is the output file, so that nothing else of that name is touched.
void UnlinkOwnOutput(const TReplacement& replacement, const struct stat& written) noexcept
{
    struct stat there {};
    const int folder = ToFd(replacement.Folder);
    if (::fstatat(folder, replacement.TargetPath.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(there, written))
        ::unlinkat(folder, replacement.TargetPath.c_str(), 0);
}

} // namespace

bool IsFile(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path)
{
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

bool IsStreamOrNullDevice(const std::string& path)
{
    return path == "/dev/null" || StreamNamed(path) >= 0;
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

// The kernel resolves the path, links and all, with its own protections (fs.protected_symlinks)
// and its own loop detection; what it finds decides how the output is written. An output that
// replaces a file stays private to its owner until the commit gives it that file's mode; a new
// output is created with the mode any new file gets here, and keeps it.
bool BeginReplace(const std::string& path, bool mayReplace, TReplacement& replacement,
                  std::string& reason)
{
    replacement = TReplacement{};
    if (path.empty())
        return Fail(reason, ENOENT);
    bool begun = false;
    if (const int stream = StreamNamed(path); stream >= 0) {
        begun = BeginOnStream(stream, replacement, reason);
    } else if (const int target = ::open(path.c_str(), O_PATH | O_CLOEXEC); target < 0) {
        struct stat link {};
        if (errno != ENOENT)
            begun = Fail(reason);
        else if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            begun = BeginThroughDanglingLink(path, mayReplace, replacement, reason);
        else
            begun = BeginOnNewName(path, replacement, reason);
    } else {
        struct stat info {};
        if (::fstat(target, &info) != 0) {
            begun = Fail(reason);
        } else if (S_ISDIR(info.st_mode)) {
            begun = Fail(reason, EISDIR);
        } else if (!S_ISREG(info.st_mode) && mayReplace) {
            begun = BeginInPlace(path, info, replacement, reason);
        } else if (!S_ISREG(info.st_mode)) {
            replacement.NameTaken = true;
            begun = Fail(reason, EEXIST);
        } else {
            begun = BeginOnFile(target, path, info, mayReplace, replacement, reason);
        }
        if (replacement.Target != target)
            ::close(target);
    }
    if (!begun)
        Undo(replacement);
    return begun;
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
    if (replacement.Kind == TOutputKind::InPlace) {
        const int fd = ToFd(std::exchange(replacement.Handle, NoHandle));
        CloseAll(replacement);
        return SysClose(fd) == 0 || Fail(reason);
    }
    bool linkedAsTarget = false;
    struct stat written {};
    bool done = SysSync(ToFd(replacement.Handle)) == 0 && KeepWhatItWas(replacement) &&
                ::fstat(ToFd(replacement.Handle), &written) == 0 &&
                NameBeforeClose(replacement, linkedAsTarget);
    int error = errno;
    if (SysClose(ToFd(std::exchange(replacement.Handle, NoHandle))) != 0 && done) {
        done = false;
        error = errno;
    }
    if (done && !MoveInPlace(replacement)) {
        done = false;
        error = errno;
    }
    if (!done) {
        if (linkedAsTarget)
            UnlinkOwnOutput(replacement, written);
        replacement.NameTaken = error == EEXIST && replacement.Kind == TOutputKind::Create;
        Undo(replacement);
        return Fail(reason, error);
    }
    // Make the rename itself durable; the output is already complete if this cannot be done.
    const int folder = ::openat(ToFd(replacement.Folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    CloseAll(replacement);
    return true;
}

void AbandonReplace(TReplacement& replacement) noexcept
{
    if (replacement.Handle == NoHandle)
        return;
    Undo(replacement);
}

} // namespace OsFile
