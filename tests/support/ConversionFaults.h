// The ways one conversion can fail on disk, shared by the window's and the command line's tests:
// the table of failure points, a conversion set up to meet each of them, and checks of what it
// leaves on disk. POSIX only: the real faults need a file-size limit, a switch of user and a mount.
#pragma once

#include "core/Conversion.h"
#include "runtime/FaultInjection.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <tuple>
#include <vector>

// A fault the system itself gives.
enum class TRealFault {
    None,
    FileSizeLimit,    // RLIMIT_FSIZE below the output's size; the program ignores SIGXFSZ
    UnwritableFolder, // the output's folder may not be written by the (ordinary) user
    FullFileSystem,   // the output's folder is a small file system, too small for the output
};

// Where the command line's standard output and error go while it meets the fault. The window
// writes to neither, so only the command line's tests meet a point with other streams.
enum class TStreams {
    Caught,            // files the test reads
    ErrorToClosedPipe, // standard error is a pipe nobody reads: a write raises SIGPIPE
    Closed,            // standard output and error are not open at all
};

struct TFaultPoint {
    const char* Id;   // a name fit for a test's name
    const char* Name; // as the fault table shows it
    // Injected: the Nth call of that kind during the conversion fails; Nth 0 injects nothing.
    FaultInjection::TOsCall Call;
    int Nth;
    TRealFault Real;
    // What the user is told, with {in} and {out} for the paths as given; empty when nothing is
    // lost and the conversion must end as done all the same.
    const char* Message;
    TStreams Streams = TStreams::Caught;

    bool Succeeds() const { return *Message == '\0'; }
};

// A failure point met in one direction: a parameter of the fault tests.
using TFaultCase = std::tuple<TFaultPoint, TDirection>;
enum class TFrontEnd { Window, CommandLine };
// Every failure point that front end can meet, in both directions.
std::vector<TFaultCase> EveryFaultCase(TFrontEnd frontEnd);
// The test name of a case: FirstWrite_hex2srec.
std::string FaultCaseName(const testing::TestParamInfo<TFaultCase>& info);

// Failed tests show the failure point by its name and the direction by its command.
void PrintTo(const TFaultPoint& point, std::ostream* out);
void PrintTo(TDirection direction, std::ostream* out);

// The command of ombrelune-cli for a direction: hex2srec or srec2hex.
const char* CommandOf(TDirection direction);

// Every failure point of one conversion, in the order the conversion meets them.
std::span<const TFaultPoint> FaultPoints();

// The names of the operating-system calls, as the fault-injecting test build of the command line
// takes them: open, read, write, sync, rename, close.
const char* OsCallName(FaultInjection::TOsCall call);
std::optional<FaultInjection::TOsCall> OsCallNamed(const std::string& name);

// The file-size limit of TRealFault::FileSizeLimit: below every output of a scene.
inline constexpr unsigned long FaultFileSizeLimit = 512 * 1024;

// A process that runs as root becomes the ordinary user nobody for good; answers false when the
// system refuses. For a child process that is about to run the program.
bool BecomeOrdinaryUser();

// One conversion ready to fail: an input that fills several read buffers, whose output in either
// direction fills several write buffers, and an existing output, in a folder of its own ("out"),
// that every failure must leave as it was. For TRealFault::UnwritableFolder that folder is closed
// to writing while the output file itself stays writable for everyone; for
// TRealFault::FullFileSystem it is a small tmpfs mounted for the scene (as root) and unmounted
// with it.
class TFaultScene {
public:
    TFaultScene(TDirection direction, TRealFault fault);
    ~TFaultScene();
    TFaultScene(const TFaultScene&) = delete;
    TFaultScene& operator=(const TFaultScene&) = delete;

    // Why this machine cannot give the scene's real fault (no root to mount a file system, no
    // ordinary user who may enter the temporary folder); empty when the scene is ready. A test
    // skips with this reason rather than fail.
    const std::string& Unavailable() const { return WhyUnavailable; }

    // The fault is mended, as a user would mend it: the output's folder may be written again,
    // the full file system has room.
    void Unlock();

    // The failure left everything as it was: the old output byte for byte, no other file beside
    // it, the input unchanged.
    void ExpectNothingLost() const;
    // The conversion succeeded: the output is what a clean conversion writes, nothing else beside
    // it, the input unchanged.
    void ExpectConverted() const;
    // What is on disk now, in words, for the fault table.
    std::string DescribeDisk() const;
    // text with the scene's folder left out of every path in it: "out/output" for the output.
    std::string Relative(std::string text) const;
    // message with {in} and {out} replaced by the scene's paths.
    std::string Expand(const std::string& message) const;

    static constexpr const char* OldOutput = "the output of an earlier run\r\n";

    const TDirection Direction;
    TTempDir Dir;
    const std::string Input;  // <Dir>/input
    const std::string Output; // <Dir>/out/output
    const std::string InputBytes;
    const std::string Expected; // what a clean conversion writes

private:
    void ExpectOnly(const std::string& output) const;
    void CloseFolderToWriting();
    void MountSmallFileSystem();

    const std::string OutputFolder;
    std::string WhyUnavailable;
    bool Mounted = false;
};

// Puts a real fault in force in this process for the life of the object. The file-size limit
// keeps what the process may write small (the process must ignore SIGXFSZ, as the programs do at
// start, or the limit ends it); the switch of user makes an ordinary user (nobody) of a process
// that runs as root, since root may write into any folder, and switches back at the end. A full
// file system is the scene's own.
class TRealFaultInForce {
public:
    explicit TRealFaultInForce(TRealFault fault);
    ~TRealFaultInForce();
    TRealFaultInForce(const TRealFaultInForce&) = delete;
    TRealFaultInForce& operator=(const TRealFaultInForce&) = delete;

private:
    TRealFault Fault;
    bool SwitchedUser = false;
    uid_t SavedUser[3] = {}; // real, effective, saved
    gid_t SavedGroup[3] = {};
    std::vector<gid_t> Groups;
    rlimit SavedLimit{};
};

// A failure point in force in this process: its injected call armed, its real fault set up.
class TFaultInForce {
public:
    explicit TFaultInForce(const TFaultPoint& point);
    ~TFaultInForce();
    TFaultInForce(const TFaultInForce&) = delete;
    TFaultInForce& operator=(const TFaultInForce&) = delete;

private:
    TRealFaultInForce Real;
};

// What a test met at a failure point, as the fault table shows it.
struct TFaultOutcome {
    std::string Seen;  // what the user was told
    std::string Disk;  // what was on disk right after
    std::string Again; // what the same conversion gave once the fault was gone
};

// When OMBRELUNE_FAULT_TABLE names a file, appends the outcome to it as one tab-separated row:
// the failure point's index and name, the front end, the direction, then the outcome with the
// scene's folder left out of its paths (scripts/fault-table.sh makes the table of them).
void RecordFaultOutcome(const TFaultPoint& point, const char* frontEnd, const TFaultScene& scene,
                        const TFaultOutcome& outcome);
