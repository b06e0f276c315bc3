// Every kind of output target a shell user can name, met through the real ombrelune-cli: devices,
// FIFOs and the process's own streams keep their kind and get the output as it is made; links are
// followed by the system and stay links; a replaced file keeps its owner, mode, attributes and
// access list; a file with two names, a name taken during the run and a signal during the writing
// leave everything as it was and nothing beside it. Also the messages of odd inputs and names, and
// memory that stays bounded on input without line ends.
#include "core/HexFile.h"

#include "CliRun.h"
#include "ConversionFaults.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A conversion of the small sample, in a folder of its own.
class OutputTargetTest : public testing::Test {
protected:
    TTempDir Dir;
    const std::string Input = Dir.File("in.hex");
    const std::string Expected = ReadFixture("sample.hex.s19");

    void SetUp() override { WriteBytes(Input, ReadFixture("sample.hex")); }

    TRun Convert(const std::string& output, bool force, const TStart& start = {}) const
    {
        std::vector<std::string> arguments{"hex2srec", Input, output};
        if (force)
            arguments.insert(arguments.begin(), "-f");
        return RunCli(Dir, arguments, start);
    }

    void ExpectEntries(const std::vector<std::string>& names) const
    {
        EXPECT_EQ(Dir.Entries(), names);
    }
};

struct stat StatOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

TEST_F(OutputTargetTest, ADeviceIsWrittenInPlaceAndStaysADevice)
{
    const std::string device = Dir.File("null");
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    const int probe = open(device.c_str(), O_WRONLY);
    if (probe < 0)
        GTEST_SKIP() << "the folder's file system refuses devices: " << std::strerror(errno);
    close(probe);

    const TRun refused = Convert(device, false);
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_EQ(refused.Err, "ombrelune-cli: " + device +
                               ": output file exists; use --force to replace it\n");
    const TRun run = Convert(device, true);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(S_ISCHR(StatOf(device).st_mode));
    ExpectEntries({"in.hex", "null"});
}

TEST_F(OutputTargetTest, AFifoGivesItsReaderTheOutputAndStaysAFifo)
{
    const std::string fifo = Dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reader is there before the program opens the FIFO; the output fits in the pipe.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    const TRun run = Convert(fifo, true);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    std::string got(Expected.size() + 100, '\0');
    const ssize_t read = ::read(reader, got.data(), got.size());
    close(reader);
    got.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    EXPECT_EQ(got, Expected);
    EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode));
    ExpectEntries({"fifo", "in.hex"});
}

TEST_F(OutputTargetTest, TheProcessStreamsByNameReachItsOpenDescriptors)
{
    // ">> build.log": the output is appended to the log, which stays the log. Neither /dev/stdout
    // nor /dev/null needs --force, and /dev/null stays the null device.
    const std::string log = Dir.File("build.log");
    WriteBytes(log, "log line\n");
    TStart start;
    start.AppendOutputTo = log;
    const TRun run = Convert("/dev/stdout", false, start);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadBytes(log), "log line\n" + Expected);

    const TRun null = Convert("/dev/null", false);
    EXPECT_EQ(null.ExitCode, 0) << null.Err;
    EXPECT_TRUE(S_ISCHR(StatOf("/dev/null").st_mode));
    ExpectEntries({"build.log", "in.hex"});
}

TEST_F(OutputTargetTest, ALinkLoopIsAnErrorAndTheLinksStay)
{
    fs::create_symlink("loop2", Dir.Path() / "loop1");
    fs::create_symlink("loop1", Dir.Path() / "loop2");
    const TRun run = Convert(Dir.File("loop1"), true);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "ombrelune-cli: Cannot create file \"" + Dir.File("loop1") +
                           "\": Too many levels of symbolic links\n");
    EXPECT_TRUE(fs::is_symlink(Dir.Path() / "loop1"));
    ExpectEntries({"in.hex", "loop1", "loop2"});
}

TEST_F(OutputTargetTest, ADanglingLinkIsWrittenThroughOnlyWithForce)
{
    fs::create_symlink("target.s19", Dir.Path() / "link.s19");
    const TRun refused = Convert(Dir.File("link.s19"), false);
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_EQ(refused.Err, "ombrelune-cli: Cannot create file \"" + Dir.File("link.s19") +
                               "\": Not writing through a dangling symbolic link\n");
    ExpectEntries({"in.hex", "link.s19"});

    const TRun run = Convert(Dir.File("link.s19"), true);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(fs::is_symlink(Dir.Path() / "link.s19"));
    EXPECT_EQ(ReadBytes(Dir.File("target.s19")), Expected);
    ExpectEntries({"in.hex", "link.s19", "target.s19"});
}

TEST_F(OutputTargetTest, ALinkedFileIsReplacedInItsOwnFolderAndTheLinkStays)
{
    fs::create_directory(Dir.Path() / "real");
    WriteBytes(Dir.File("real/out.s19"), "old\r\n");
    fs::create_symlink("real/out.s19", Dir.Path() / "out.s19");
    const TRun run = Convert(Dir.File("out.s19"), true);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(fs::is_symlink(Dir.Path() / "out.s19"));
    EXPECT_EQ(ReadBytes(Dir.File("real/out.s19")), Expected);
    ExpectEntries({"in.hex", "out.s19", "real"});
    EXPECT_EQ(TTempDir::EntriesOf(Dir.Path() / "real"), std::vector<std::string>{"out.s19"});
}

TEST_F(OutputTargetTest, TheSystemsProtectionOfSharedFoldersApplies)
{
    // In a shared sticky folder, a link that another user owns is not followed for root: the
    // system refuses, as it does for cp. Root would otherwise overwrite any file the link names.
    std::ifstream setting("/proc/sys/fs/protected_symlinks");
    int protectedLinks = 0;
    if (!(setting >> protectedLinks) || protectedLinks != 1 || geteuid() != 0)
        GTEST_SKIP() << "needs root and fs.protected_symlinks = 1";
    const std::string victim = Dir.File("victim.s19");
    WriteBytes(victim, "old\r\n");
    fs::create_directory(Dir.Path() / "shared");
    fs::permissions(Dir.Path() / "shared", fs::perms::all | fs::perms::sticky_bit);
    const std::string link = Dir.File("shared/out.s19");
    fs::create_symlink(victim, link);
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
    const TRun run = Convert(link, true);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err,
              "ombrelune-cli: Cannot create file \"" + link + "\": Permission denied\n");
    EXPECT_EQ(ReadBytes(victim), "old\r\n");
}

TEST_F(OutputTargetTest, AReplacedFileKeepsItsOwnerAndMode)
{
    const std::string output = Dir.File("out.s19");
    WriteBytes(output, "old\r\n");
    if (chown(output.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "cannot give a file to another user: " << std::strerror(errno);
    ASSERT_EQ(chmod(output.c_str(), 0640), 0);
    const TRun run = Convert(output, true);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadBytes(output), Expected);
    const struct stat info = StatOf(output);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

std::string AttributeOf(const std::string& path, const char* name)
{
    std::string value(256, '\0');
    const ssize_t size = getxattr(path.c_str(), name, value.data(), value.size());
    value.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return value;
}

// An access list that lets user 1 read and write: the system's own binary form (version 2, then
// tag, permissions and id of each entry): owner rw, user 1 rw, group r, mask rw, others nothing.
std::string AccessList()
{
    std::string list;
    const auto add = [&list](std::uint32_t value, std::size_t bytes) {
        for (std::size_t k = 0; k < bytes; ++k)
            list += static_cast<char>((value >> (8 * k)) & 0xFF);
    };
    add(2, 4);
    for (const auto& [tag, permissions, id] :
         {std::tuple{0x01u, 6u, 0xFFFFFFFFu}, std::tuple{0x02u, 6u, 1u},
          std::tuple{0x04u, 4u, 0xFFFFFFFFu}, std::tuple{0x10u, 6u, 0xFFFFFFFFu},
          std::tuple{0x20u, 0u, 0xFFFFFFFFu}}) {
        add(tag, 2);
        add(permissions, 2);
        add(id, 4);
    }
    return list;
}

TEST_F(OutputTargetTest, AReplacedFileKeepsItsAttributesAndAccessList)
{
    const std::string output = Dir.File("out.s19");
    WriteBytes(output, "old\r\n");
    const std::string list = AccessList();
    if (setxattr(output.c_str(), "user.origin", "build 7", 7, 0) != 0 ||
        setxattr(output.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0)
        GTEST_SKIP() << "the file system has no extended attributes or access lists: "
                     << std::strerror(errno);
    const mode_t mode = StatOf(output).st_mode & 07777;
    const TRun run = Convert(output, true);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadBytes(output), Expected);
    EXPECT_EQ(AttributeOf(output, "user.origin"), "build 7");
    EXPECT_EQ(AttributeOf(output, "system.posix_acl_access"), list);
    EXPECT_EQ(StatOf(output).st_mode & 07777, mode);
}

TEST_F(OutputTargetTest, AFileWithTwoNamesIsNotReplaced)
{
    const std::string output = Dir.File("out.s19");
    WriteBytes(output, "old\r\n");
    fs::create_hard_link(output, Dir.Path() / "twin.s19");
    const TRun run = Convert(output, true);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "ombrelune-cli: Cannot create file \"" + output +
                           "\": The file has 2 hard links; replacing it would part them\n");
    EXPECT_EQ(ReadBytes(output), "old\r\n");
    EXPECT_EQ(StatOf(output).st_nlink, 2u);
    ExpectEntries({"in.hex", "out.s19", "twin.s19"});
}

TEST_F(OutputTargetTest, ANameOfTheSystemsLongestLengthIsWrittenAndReplaced)
{
    const std::string name = std::string(251, 'n') + ".s19";
    for (const bool force : {false, true}) {
        const TRun run = Convert(Dir.File(name), force);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_EQ(ReadBytes(Dir.File(name)), Expected);
        ExpectEntries({"in.hex", name});
    }
}

TEST_F(OutputTargetTest, MessagesNameFilesPlainlyAndSafely)
{
    // A folder as input says so; a newline in a name is shown escaped, so the message stays one
    // line and no name can forge a line of its own.
    fs::create_directory(Dir.Path() / "folder");
    const TRun folder = RunCli(Dir, {"hex2srec", Dir.File("folder"), Dir.File("x.s19")});
    EXPECT_EQ(folder.ExitCode, 1);
    EXPECT_EQ(folder.Err,
              "ombrelune-cli: " + Dir.File("folder") + ": is a folder, not an input file\n");

    const std::string forged = Dir.File("fw\nombrelune-cli: done.s19");
    WriteBytes(forged, "old\r\n");
    const TRun run = Convert(forged, false);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "ombrelune-cli: " + Dir.File("fw\\nombrelune-cli: done.s19") +
                           ": output file exists; use --force to replace it\n");
}

TEST_F(OutputTargetTest, MemoryThatRunsOutIsSaidWithTheInputsName)
{
    if (Sanitized)
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
    // 524,288 pages of one byte each, spread over 64 MiB: with a page record each, more image
    // than 20 MiB can hold beside the program, which converts a small file in 12 MiB.
    std::string text;
    THexRec record;
    for (std::uint32_t upper = 0; upper < 1024; ++upper) {
        record.RecType = 4;
        record.Address = 0;
        record.Count = 2;
        record.Data[0] = static_cast<std::uint8_t>(upper >> 8);
        record.Data[1] = static_cast<std::uint8_t>(upper);
        text += THexFile::FormatLine(record) + "\n";
        record.RecType = 0;
        record.Count = 1;
        record.Data[0] = 0x5A;
        for (std::uint32_t offset = 0; offset < 0x10000; offset += 128) {
            record.Address = offset;
            text += THexFile::FormatLine(record) + "\n";
        }
    }
    const std::string spread = Dir.File("spread.hex");
    WriteBytes(spread, text);
    TStart start;
    start.AddressSpaceLimit = 20u << 20;
    EXPECT_EQ(Convert(Dir.File("small.s19"), false, start).ExitCode, 0);
    const TRun run = RunCli(Dir, {"hex2srec", spread, Dir.File("spread.s19")}, start);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "ombrelune-cli: Not enough memory to load \"" + spread + "\"\n");
    ExpectEntries({"in.hex", "small.s19", "spread.hex"});
}

TEST_F(OutputTargetTest, InputWithoutLineEndsIsReadInBoundedMemory)
{
    if (Sanitized)
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit under an address-space limit";
    // 3 GiB of zeros, a sparse file, under a limit of 512 MiB: one line far longer than any
    // record, read past whole without being kept, and then not one record to convert.
    const std::string zeros = Dir.File("zeros.hex");
    {
        const int fd = open(zeros.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t{3} << 30), 0);
        close(fd);
    }
    TStart start;
    start.AddressSpaceLimit = 512u << 20;
    const TRun run = RunCli(Dir, {"hex2srec", zeros, Dir.File("zeros.s19")}, start);
    EXPECT_EQ(run.Signal, 0);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "ombrelune-cli: " + zeros + ": no Intel HEX record could be read\n");
    EXPECT_FALSE(std::filesystem::exists(Dir.File("zeros.s19")));

    // info and compare give up /dev/zero once the bytes they keep to read it again run out.
    const TRun info = RunCli(Dir, {"info", "/dev/zero"}, start);
    EXPECT_EQ(info.ExitCode, 0);
    EXPECT_NE(info.Out.find("\nformat: none\n"), std::string::npos) << info.Out;
    const TRun compare = RunCli(Dir, {"compare", "/dev/zero", zeros}, start);
    EXPECT_EQ(compare.ExitCode, 2);
    EXPECT_EQ(compare.Err, "ombrelune-cli: /dev/zero: no Intel HEX or S-record line found\n");

    // A conversion reads its whole input: on /dev/zero it reads on in a few MiB until it is
    // stopped.
    long resident = -1;
    start.Control = [&resident](pid_t child) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        resident = ResidentKiB(child);
        kill(child, SIGTERM);
    };
    const TRun endless = RunCli(Dir, {"hex2srec", "/dev/zero", Dir.File("endless.s19")}, start);
    EXPECT_EQ(endless.Signal, SIGTERM) << endless.Err;
    EXPECT_GT(resident, 0);
    EXPECT_LT(resident, 32 * 1024);
}

// The conversion of a large image, run up to a chosen point and held there.
class HeldConversionTest : public testing::Test {
protected:
    TFaultScene Scene{TDirection::HexToSRec, TRealFault::None};

    // Runs the fault-injecting build with the given leading arguments (a stop:CALL among them),
    // and acts on the child once it has stopped; then lets it go on.
    TRun RunHeld(std::vector<std::string> injected, bool force,
                 const std::function<void(pid_t)>& whileStopped)
    {
        TStart start;
        start.InjectedFault = std::move(injected);
        start.Control = [&whileStopped](pid_t child) {
            ASSERT_TRUE(WaitUntilStopped(child));
            whileStopped(child);
            kill(child, SIGCONT);
        };
        std::vector<std::string> arguments{"hex2srec", Scene.Input, Scene.Output};
        if (force)
            arguments.insert(arguments.begin(), "-f");
        return RunCli(Scene.Dir, arguments, start);
    }
};

TEST_F(HeldConversionTest, ANameTakenDuringTheRunIsNotReplacedWithoutForce)
{
    // Whether the temporary file has no name (the system's unnamed files) or a hidden one (a file
    // system without them), the output only takes a name that is still free.
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
        fs::remove(Scene.Output);
        std::vector<std::string> injected{"stop:rename", "1"};
        if (named)
            injected.insert(injected.end(), {"unnamed", "1"});
        const TRun run = RunHeld(injected, false, [this](pid_t) {
            WriteBytes(Scene.Output, TFaultScene::OldOutput);
        });
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, "ombrelune-cli: " + Scene.Output +
                               ": output file exists; use --force to replace it\n");
        Scene.ExpectNothingLost();
    }
}

struct TSignalCase {
    int Signal;
    bool Named; // the temporary file has a name: a file system without unnamed files
};

class SignalDuringWritingTest : public HeldConversionTest,
                                public testing::WithParamInterface<TSignalCase> {};

TEST_P(SignalDuringWritingTest, EndsTheProgramByThatSignalAndLeavesNothing)
{
    const auto [signal, named] = GetParam();
    std::vector<std::string> injected{"stop:write", "2"};
    if (named)
        injected.insert(injected.end(), {"unnamed", "1"});
    const TRun run = RunHeld(injected, true, [signal](pid_t child) { kill(child, signal); });
    EXPECT_EQ(run.Signal, signal) << run.Err;
    Scene.ExpectNothingLost();
}

// SIGKILL cannot be caught: only an unnamed temporary file leaves nothing after it. Every other
// signal whose default ends the process removes a named one first.
const TSignalCase SignalCases[] = {
    {SIGINT, false}, {SIGTERM, false}, {SIGHUP, false},    {SIGKILL, false}, {SIGINT, true},
    {SIGTERM, true}, {SIGHUP, true},   {SIGQUIT, true},    {SIGUSR1, true},  {SIGUSR2, true},
    {SIGALRM, true}, {SIGXCPU, true},  {SIGVTALRM, true},  {SIGPROF, true},  {SIGPWR, true},
};

void PrintTo(const TSignalCase& row, std::ostream* out)
{
    *out << sigabbrev_np(row.Signal) << (row.Named ? ", named temporary file" : "");
}

std::string SignalCaseName(const testing::TestParamInfo<TSignalCase>& info)
{
    return std::string(sigabbrev_np(info.param.Signal)) + (info.param.Named ? "_named" : "");
}

INSTANTIATE_TEST_SUITE_P(EverySignal, SignalDuringWritingTest, testing::ValuesIn(SignalCases),
                         SignalCaseName);

} // namespace
