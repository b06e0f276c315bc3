#include "ConversionFaults.h"

#include "core/HexFile.h"
#include "runtime/StreamBuffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <grp.h>
#include <stdexcept>
#include <string_view>
#include <sys/mount.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;
using FaultInjection::TOsCall;

namespace {

// A conversion opens its input, then its temporary output; it closes the output when it commits it,
// and the input last. Hence open 2 is the output's and close 2 the input's.
const TFaultPoint Points[] = {
    {"OpenInput", "open of the input", TOsCall::Open, 1, TRealFault::None,
     "Cannot open file \"{in}\": Input/output error"},
    {"FirstRead", "first read of the input", TOsCall::Read, 1, TRealFault::None,
     "Cannot read file \"{in}\": Input/output error"},
    {"MiddleRead", "a middle read of the input (the 2nd)", TOsCall::Read, 2, TRealFault::None,
     "Cannot read file \"{in}\": Input/output error"},
    {"CreateOutput", "creation of the temporary output (open)", TOsCall::Open, 2, TRealFault::None,
     "Cannot create file \"{out}\": Input/output error"},
    {"FirstWrite", "first write of the output", TOsCall::Write, 1, TRealFault::None,
     "Cannot write file \"{out}\": Input/output error"},
    {"MiddleWrite", "a middle write of the output (the 2nd)", TOsCall::Write, 2, TRealFault::None,
     "Cannot write file \"{out}\": Input/output error"},
    {"SyncOutput", "sync of the output", TOsCall::Sync, 1, TRealFault::None,
     "Cannot write file \"{out}\": Input/output error"},
    {"CloseOutput", "close of the output", TOsCall::Close, 1, TRealFault::None,
     "Cannot write file \"{out}\": Input/output error"},
    {"RenameOutput", "rename of the output over the old one", TOsCall::Rename, 1, TRealFault::None,
     "Cannot write file \"{out}\": Input/output error"},
    // The reader closes its input when it is released, after the output is in place, in a
    // destructor that cannot raise. Nothing is lost: the input was read whole, and a file open
    // for reading has nothing to write back. The run ends as done, with the complete output.
    {"CloseInput", "close of the input, after it was read whole", TOsCall::Close, 2,
     TRealFault::None, ""},
    // The command line is started with SIGXFSZ at its default action, as a shell starts it; the
    // window's tests ignore it at start, as the window's program does.
    {"FileSizeLimit",
     "real: file-size limit of 512 KiB (setrlimit; the program itself ignores SIGXFSZ)",
     TOsCall::Write, 0, TRealFault::FileSizeLimit, "Cannot write file \"{out}\": File too large"},
    {"UnwritableFolder", "real: the output's folder is not writable (ordinary user)", TOsCall::Open,
     0, TRealFault::UnwritableFolder, "Cannot create file \"{out}\": Permission denied"},
    {"FullFileSystem", "real: the output's file system is full (a tmpfs of 256 KiB)",
     TOsCall::Write, 0, TRealFault::FullFileSystem,
     "Cannot write file \"{out}\": No space left on device"},
    // The command line's error has nowhere to go: it must still fail with its status and leave
    // nothing behind, and a file it opens must not take the place of a closed stream.
    {"ErrorToClosedPipe", "real: file-size limit, standard error a pipe nobody reads (SIGPIPE)",
     TOsCall::Write, 0, TRealFault::FileSizeLimit, "Cannot write file \"{out}\": File too large",
     TStreams::ErrorToClosedPipe},
    {"StreamsClosed", "real: file-size limit, standard output and error closed", TOsCall::Write, 0,
     TRealFault::FileSizeLimit, "Cannot write file \"{out}\": File too large", TStreams::Closed},
};

const std::pair<TOsCall, const char*> CallNames[] = {
    {TOsCall::Open, "open"},       {TOsCall::Read, "read"},     {TOsCall::Write, "write"},
    {TOsCall::Sync, "sync"},       {TOsCall::Rename, "rename"}, {TOsCall::Close, "close"},
    {TOsCall::Unnamed, "unnamed"},
};

constexpr uid_t Nobody = 65534;

// The output's file system in TRealFault::FullFileSystem: room for the old output, not for the new
// one (over 1 MiB); once the fault is mended, room for both.
constexpr const char* SmallFileSystem = "size=256k,mode=0755";
constexpr const char* RoomyFileSystem = "size=16m";
constexpr unsigned long FileSystemFlags = MS_NOSUID | MS_NODEV | MS_NOEXEC;

// An Intel HEX image of 512 KiB from 0x08000000, in records of 16 bytes as toolchains write them.
// Its text is about 1.4 MiB; either format's output of it is over 1 MiB.
std::string LargeHexImage()
{
    std::string text;
    THexRec record;
    for (std::uint32_t upper = 0x0800; upper < 0x0808; ++upper) {
        record.RecType = 4;
        record.Address = 0;
        record.Count = 2;
        record.Data[0] = static_cast<std::uint8_t>(upper >> 8);
        record.Data[1] = static_cast<std::uint8_t>(upper & 0xFF);
        text += THexFile::FormatLine(record) + "\r\n";
        record.RecType = 0;
        record.Count = 16;
        for (std::uint32_t offset = 0; offset < 0x10000; offset += 16) {
            record.Address = offset;
            for (std::uint32_t k = 0; k < 16; ++k)
                record.Data[k] = static_cast<std::uint8_t>((upper + offset + k) * 131 >> 3);
            text += THexFile::FormatLine(record) + "\r\n";
        }
    }
    return text + ":00000001FF\r\n";
}

struct TDirectionData {
    std::string Input;
    std::string Expected;
};

// The input of each direction and what a clean conversion makes of it, made once.
const TDirectionData& DataFor(TDirection direction)
{
    static const std::array<TDirectionData, 2> data = [] {
        TTempDir dir;
        const std::string hex = LargeHexImage();
        WriteBytes(dir.File("image.hex"), hex);
        if (!ConvertFile(TDirection::HexToSRec, dir.File("image.hex"), dir.File("image.s19")) ||
            !ConvertFile(TDirection::SRecToHex, dir.File("image.s19"), dir.File("image.hex2")))
            throw std::runtime_error("the scene's clean conversions failed");
        const std::string srec = ReadBytes(dir.File("image.s19"));
        return std::array<TDirectionData, 2>{
            TDirectionData{hex, srec}, TDirectionData{srec, ReadBytes(dir.File("image.hex2"))}};
    }();
    return data[direction == TDirection::HexToSRec ? 0 : 1];
}

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(PathFromUtf8(folder)))
        names.push_back(Utf8Of(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// The names of folder other than the one expected, joined.
std::string OthersIn(const std::string& folder, const std::vector<std::string>& expected)
{
    std::string others;
    for (const std::string& name : NamesIn(folder))
        if (std::find(expected.begin(), expected.end(), name) == expected.end())
            others += (others.empty() ? "" : ", ") + name;
    return others;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The output compared with what it may be; never its bytes, which may be over a MiB.
std::string OutputState(const TFaultScene& scene)
{
    if (!fs::exists(PathFromUtf8(scene.Output)))
        return "missing";
    const std::string bytes = ReadBytes(scene.Output);
    if (bytes == TFaultScene::OldOutput)
        return "byte-identical to before";
    if (bytes == scene.Expected)
        return "replaced by the complete conversion";
    return "changed (" + std::to_string(bytes.size()) + " bytes)";
}

// text on one line, without a line end at its end.
std::string OneLine(std::string text)
{
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    ReplaceAll(text, "\n", " ");
    return text;
}

[[noreturn]] void ThrowSystemError(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

void PrintTo(const TFaultPoint& point, std::ostream* out)
{
    *out << point.Name;
}

void PrintTo(TDirection direction, std::ostream* out)
{
    *out << CommandOf(direction);
}

const char* CommandOf(TDirection direction)
{
    return direction == TDirection::HexToSRec ? "hex2srec" : "srec2hex";
}

std::span<const TFaultPoint> FaultPoints()
{
    return Points;
}

std::vector<TFaultCase> EveryFaultCase(TFrontEnd frontEnd)
{
    std::vector<TFaultCase> cases;
    for (const TFaultPoint& point : Points)
        if (frontEnd == TFrontEnd::CommandLine || point.Streams == TStreams::Caught)
            for (TDirection direction : {TDirection::HexToSRec, TDirection::SRecToHex})
                cases.emplace_back(point, direction);
    return cases;
}

std::string FaultCaseName(const testing::TestParamInfo<TFaultCase>& info)
{
    const auto& [point, direction] = info.param;
    return std::string(point.Id) + "_" + CommandOf(direction);
}

const char* OsCallName(TOsCall call)
{
    for (const auto& [known, name] : CallNames)
        if (known == call)
            return name;
    return "?";
}

std::optional<TOsCall> OsCallNamed(const std::string& name)
{
    for (const auto& [call, known] : CallNames)
        if (name == known)
            return call;
    return std::nullopt;
}

TFaultScene::TFaultScene(TDirection direction, TRealFault fault)
    : Direction(direction), Input(Dir.File("input")), Output(Dir.File("out/output")),
      InputBytes(DataFor(direction).Input), Expected(DataFor(direction).Expected),
      OutputFolder(Dir.File("out"))
{
    // A first and a middle read, and a first and a middle write, need three buffers each way.
    if (InputBytes.size() < 3 * TStreamBuffers::BufferSize ||
        Expected.size() < 3 * TStreamBuffers::BufferSize)
        throw std::logic_error("the scene's files must fill three buffers of the text file");
    fs::create_directory(PathFromUtf8(OutputFolder));
    if (fault == TRealFault::FullFileSystem)
        MountSmallFileSystem();
    WriteBytes(Input, InputBytes);
    if (WhyUnavailable.empty())
        WriteBytes(Output, OldOutput);
    if (fault == TRealFault::UnwritableFolder)
        CloseFolderToWriting();
}

TFaultScene::~TFaultScene()
{
    Unlock();
    if (Mounted && umount2(OutputFolder.c_str(), 0) != 0)
        umount2(OutputFolder.c_str(), MNT_DETACH);
}

void TFaultScene::MountSmallFileSystem()
{
    if (geteuid() != 0) {
        WhyUnavailable = "a full file system needs root, to mount a small tmpfs for the output";
        return;
    }
    if (mount("ombrelune-test", OutputFolder.c_str(), "tmpfs", FileSystemFlags, SmallFileSystem) !=
        0) {
        WhyUnavailable =
            std::string("cannot mount a small tmpfs for the output: ") + std::strerror(errno);
        return;
    }
    Mounted = true;
}

// Only the output's folder is closed to writing; the ordinary user may reach and read the input
// and write the output file itself, so that the folder alone is what fails.
void TFaultScene::CloseFolderToWriting()
{
    using fs::perms;
    const perms readable = perms::owner_all | perms::group_read | perms::group_exec |
                           perms::others_read | perms::others_exec;
    fs::permissions(Dir.Path(), readable);
    fs::permissions(PathFromUtf8(Input), perms::owner_read | perms::owner_write |
                                             perms::group_read | perms::others_read);
    fs::permissions(PathFromUtf8(Output), perms::owner_read | perms::owner_write |
                                              perms::group_read | perms::group_write |
                                              perms::others_read | perms::others_write);
    fs::permissions(PathFromUtf8(OutputFolder), readable & ~perms::owner_write);
    if (geteuid() != 0)
        return;
    // As root the tests become nobody, who must be able to reach the scene: a temporary folder
    // inside a private one (TMPDIR in root's home) is out of that user's reach.
    const pid_t probe = fork();
    if (probe == 0) {
        if (!BecomeOrdinaryUser())
            _exit(2);
        const bool reached = access(Input.c_str(), R_OK) == 0 && access(Output.c_str(), W_OK) == 0;
        _exit(reached ? 0 : 3);
    }
    int status = 0;
    if (probe < 0 || waitpid(probe, &status, 0) != probe || !WIFEXITED(status))
        WhyUnavailable = "cannot try the ordinary user's access in a child process";
    else if (WEXITSTATUS(status) == 2)
        WhyUnavailable = "the system refuses to switch to the ordinary user nobody (65534)";
    else if (WEXITSTATUS(status) != 0)
        WhyUnavailable = "the ordinary user nobody (65534) cannot reach the temporary folder " +
                         Utf8Of(Dir.Path()) + " (is TMPDIR inside a private folder?)";
}

void TFaultScene::Unlock()
{
    std::error_code ignored;
    fs::permissions(PathFromUtf8(OutputFolder), fs::perms::owner_write, fs::perm_options::add,
                    ignored);
    if (Mounted)
        mount(nullptr, OutputFolder.c_str(), nullptr, MS_REMOUNT | FileSystemFlags,
              RoomyFileSystem);
}

std::string TFaultScene::Relative(std::string text) const
{
    ReplaceAll(text, Utf8Of(Dir.Path()) + "/", "");
    return text;
}

std::string TFaultScene::Expand(const std::string& message) const
{
    std::string text = message;
    ReplaceAll(text, "{in}", Input);
    ReplaceAll(text, "{out}", Output);
    return text;
}

void TFaultScene::ExpectOnly(const std::string& output) const
{
    EXPECT_EQ(OutputState(*this), output);
    EXPECT_EQ(NamesIn(OutputFolder), std::vector<std::string>{"output"}) << "a temporary file left";
    EXPECT_EQ(Dir.Entries(), (std::vector<std::string>{"input", "out"}));
    EXPECT_TRUE(ReadBytes(Input) == InputBytes) << "the input changed";
}

void TFaultScene::ExpectNothingLost() const
{
    ExpectOnly("byte-identical to before");
}

void TFaultScene::ExpectConverted() const
{
    ExpectOnly("replaced by the complete conversion");
}

std::string TFaultScene::DescribeDisk() const
{
    std::string text = "`out/output` " + OutputState(*this);
    const std::string others = OthersIn(OutputFolder, {"output"});
    text += others.empty() ? ", nothing else in `out/`" : ", also in `out/`: " + others;
    const std::string strays = OthersIn(Utf8Of(Dir.Path()), {"input", "out"});
    if (!strays.empty())
        text += ", also beside the input: " + strays;
    text += ReadBytes(Input) == InputBytes ? "; input unchanged" : "; input CHANGED";
    return text;
}

bool BecomeOrdinaryUser()
{
    return setgroups(0, nullptr) == 0 && setgid(Nobody) == 0 && setuid(Nobody) == 0;
}

TRealFaultInForce::TRealFaultInForce(TRealFault fault) : Fault(fault)
{
    if (fault == TRealFault::FileSizeLimit) {
        getrlimit(RLIMIT_FSIZE, &SavedLimit);
        rlimit limit = SavedLimit;
        limit.rlim_cur = FaultFileSizeLimit;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ThrowSystemError("setrlimit");
    } else if (fault == TRealFault::UnwritableFolder && geteuid() == 0) {
        // The saved ids stay root's, so that the destructor may switch back.
        Groups.resize(static_cast<std::size_t>(getgroups(0, nullptr)));
        if (getgroups(static_cast<int>(Groups.size()), Groups.data()) < 0 ||
            getresuid(&SavedUser[0], &SavedUser[1], &SavedUser[2]) != 0 ||
            getresgid(&SavedGroup[0], &SavedGroup[1], &SavedGroup[2]) != 0)
            ThrowSystemError("reading the process's ids");
        if (setgroups(0, nullptr) != 0 || setresgid(Nobody, Nobody, SavedGroup[2]) != 0 ||
            setresuid(Nobody, Nobody, SavedUser[2]) != 0)
            ThrowSystemError("switching to an ordinary user");
        SwitchedUser = true;
    }
}

TRealFaultInForce::~TRealFaultInForce()
{
    if (Fault == TRealFault::FileSizeLimit)
        setrlimit(RLIMIT_FSIZE, &SavedLimit);
    // Going on as the wrong user would make every later test meaningless.
    if (SwitchedUser && (setresuid(SavedUser[0], SavedUser[1], SavedUser[2]) != 0 ||
                         setresgid(SavedGroup[0], SavedGroup[1], SavedGroup[2]) != 0 ||
                         setgroups(Groups.size(), Groups.data()) != 0))
        std::abort();
}

TFaultInForce::TFaultInForce(const TFaultPoint& point) : Real(point.Real)
{
    if (point.Nth > 0)
        FaultInjection::FailAt(point.Call, point.Nth);
}

TFaultInForce::~TFaultInForce()
{
    FaultInjection::Clear();
}

void RecordFaultOutcome(const TFaultPoint& point, const char* frontEnd, const TFaultScene& scene,
                        const TFaultOutcome& outcome)
{
    const char* table = std::getenv("OMBRELUNE_FAULT_TABLE");
    if (!table || !*table)
        return;
    const auto row = std::find_if(std::begin(Points), std::end(Points), [&](const auto& known) {
        return std::string_view(known.Id) == point.Id;
    });
    std::ofstream out(table, std::ios::app);
    out << (row - std::begin(Points)) << '\t' << point.Name << '\t' << frontEnd << '\t'
        << CommandOf(scene.Direction);
    for (const std::string* text : {&outcome.Seen, &outcome.Disk, &outcome.Again})
        out << '\t' << OneLine(scene.Relative(*text));
    out << '\n';
}
