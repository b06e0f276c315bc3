#include "CliRun.h"

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

// In the child, before it becomes the program: where its output goes, and how it is started.
void PrepareChild(const std::string& outPath, const std::string& errPath, const TStart& start)
{
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
        _exit(126);
    if (!start.Input.empty()) {
        const int in = open(start.Input.c_str(), O_RDONLY);
        if (in < 0 || dup2(in, STDIN_FILENO) < 0)
            _exit(126);
    }
    if (!start.Folder.empty() && chdir(start.Folder.c_str()) != 0)
        _exit(126);
    if (start.FileSizeLimit != 0) {
        const rlimit limit{start.FileSizeLimit, start.FileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG instead of a signal
    }
    if (start.AsOrdinaryUser && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
        _exit(126);
}

} // namespace

TRun RunCli(const TTempDir& dir, const std::vector<std::string>& arguments, const TStart& start)
{
    const std::string outPath = dir.Path().string() + ".out";
    const std::string errPath = dir.Path().string() + ".err";
    const bool injected = !start.InjectedFault.empty();
    std::vector<char*> argv{const_cast<char*>(injected ? OMBRELUNE_CLI_FAULTS : OMBRELUNE_CLI)};
    for (const auto& argument : start.InjectedFault)
        argv.push_back(const_cast<char*>(argument.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        PrepareChild(outPath, errPath, start);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    TRun run;
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadBytes(outPath);
    run.Err = ReadBytes(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return run;
}
