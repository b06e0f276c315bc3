// Runs ombrelune-cli as a user's shell would: a child process with its arguments, its working
// folder and limits, the signals at their default actions, and what it writes to its standard
// output and error caught.
#pragma once

#include "TempDir.h"

#include <sys/resource.h>

#include <functional>
#include <string>
#include <vector>

struct TRun {
    int ExitCode = -1; // -1 when the program did not exit by itself
    int Signal = 0;    // the signal that ended it, if one did
    std::string Out;
    std::string Err;
};

// Where a standard stream of the program goes.
enum class TStream {
    Caught,     // a file, read into TRun when the program has ended
    ClosedPipe, // a pipe whose reader has gone: a write raises SIGPIPE, or fails with EPIPE
    Closed,     // no open file at all
    Full,       // /dev/full: every write fails, as on a full disk
};

// How the program is started, beyond its arguments.
struct TStart {
    std::string Folder = {};     // the working folder, when not empty
    rlim_t FileSizeLimit = 0;    // when not 0, every write past that many bytes fails
    bool AsOrdinaryUser = false; // run as nobody when the tests run as root
    TStream Out = TStream::Caught;
    TStream Err = TStream::Caught;
    // When not empty, the fault-injecting test build runs instead, given these leading
    // arguments: the call that fails and which one of its kind ({"write", "2"}).
    std::vector<std::string> InjectedFault = {};
    std::string Input = {}; // when not empty, the file standard input reads
    // When not empty, standard output is this file opened for appending, as ">> file" opens it;
    // TRun.Out is then empty.
    std::string AppendOutputTo = {};
    rlim_t AddressSpaceLimit = 0; // when not 0, the most virtual memory the program may have
    // When set, called with the child's process id once it runs, before the test waits for its
    // end: it may watch the child, stop and continue it, or send it signals.
    std::function<void(pid_t)> Control = {};
};

// Waits until the child stops itself (the fault-injecting build's stop:CALL); false when it ended
// instead, its status then lost to the test.
bool WaitUntilStopped(pid_t child);
// The child's resident memory in KiB, from /proc; -1 when it cannot be read.
long ResidentKiB(pid_t child);

// Whether this build runs under AddressSanitizer or ThreadSanitizer, which reserve far more address
// space than any AddressSpaceLimit a test could set.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool Sanitized = true;
#else
inline constexpr bool Sanitized = false;
#endif

// Runs the program with arguments; its output and errors are caught in files beside dir.
TRun RunCli(const TTempDir& dir, const std::vector<std::string>& arguments,
            const TStart& start = {});
