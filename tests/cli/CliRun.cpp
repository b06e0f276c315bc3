#include "CliRun.h"

#include "ConversionFaults.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A pipe whose reader is already gone; answers its writing end, or -1.
int ClosedPipe()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    close(ends[0]);
    return ends[1];
}

// What the child's stream fd becomes: the catching file at path, a pipe nobody reads, a device
// that takes nothing, or nothing. Answers false when it cannot be set up.
bool Connect(int fd, TStream stream, const std::string& path, int closedPipe)
{
    int file = -1;
    switch (stream) {
    case TStream::Closed:
        return close(fd) == 0;
    case TStream::ClosedPipe:
        file = closedPipe;
        break;
    case TStream::Full:
        file = open("/dev/full", O_WRONLY | O_CLOEXEC);
        break;
    case TStream::Caught:
        file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        break;
    }
    return file >= 0 && dup2(file, fd) >= 0;
}

// Every signal at its default action and none blocked, as a shell starts a program: the test
// runner may ignore some (SIGPIPE, SIGXFSZ), and its children would inherit that.
void RestoreDefaultSignals()
{
    for (int signal = 1; signal < NSIG; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP)
            std::signal(signal, SIG_DFL); // the C library's own signals refuse; they are not ours
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// In the child, before it becomes the program: where its output goes, and how it is started.
void PrepareChild(const std::string& outPath, const std::string& errPath, int closedPipe,
                  const TStart& start)
{
    if (!Connect(STDOUT_FILENO, start.Out, outPath, closedPipe) ||
        !Connect(STDERR_FILENO, start.Err, errPath, closedPipe))
        _exit(126);
    if (!start.AppendOutputTo.empty()) {
        const int out = open(start.AppendOutputTo.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0)
            _exit(126);
    }
    if (!start.Input.empty()) {
        const int in = open(start.Input.c_str(), O_RDONLY);
        if (in < 0 || dup2(in, STDIN_FILENO) < 0)
            _exit(126);
    }
    if (!start.Folder.empty() && chdir(start.Folder.c_str()) != 0)
        _exit(126);
    RestoreDefaultSignals();
    if (start.FileSizeLimit != 0) {
        const rlimit limit{start.FileSizeLimit, start.FileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (start.AddressSpaceLimit != 0) {
        const rlimit limit{start.AddressSpaceLimit, start.AddressSpaceLimit};
        setrlimit(RLIMIT_AS, &limit);
    }
    if (start.AsOrdinaryUser && geteuid() == 0 && !BecomeOrdinaryUser())
        _exit(126);
}

std::string ReadCaught(const std::string& path, TStream stream)
{
    if (stream != TStream::Caught)
        return "";
    std::string text = ReadBytes(path);
    std::remove(path.c_str());
    return text;
}

} // namespace

bool WaitUntilStopped(pid_t child)
{
    int status = 0;
    return waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status);
}

long ResidentKiB(pid_t child)
{
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:"))
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

TRun RunCli(const TTempDir& dir, const std::vector<std::string>& arguments, const TStart& start)
{
    const std::string outPath = dir.Path().string() + ".out";
    const std::string errPath = dir.Path().string() + ".err";
    const bool injected = !start.InjectedFault.empty();
    const char* program = injected ? OMBRELUNE_CLI_FAULTS : OMBRELUNE_CLI;
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const auto& argument : start.InjectedFault)
        argv.push_back(const_cast<char*>(argument.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The program is opened here and run from its open file, so that an ordinary user runs it
    // wherever the build sits, even in a folder that user may not enter (a clone in root's home).
    const int programFile = open(program, O_RDONLY | O_CLOEXEC);
    const int closedPipe = ClosedPipe();
    const pid_t child = fork();
    if (child == 0) {
        PrepareChild(outPath, errPath, closedPipe, start);
        fexecve(programFile, argv.data(), environ);
        _exit(127);
    }
    close(programFile);
    close(closedPipe);
    if (start.Control)
        start.Control(child);
    int status = 0;
    waitpid(child, &status, 0);
    TRun run;
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.Out = ReadCaught(outPath, start.Out);
    run.Err = ReadCaught(errPath, start.Err);
    return run;
}
