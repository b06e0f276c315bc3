// Every failure point of a conversion, met through ombrelune-cli: an injected one through the
// fault-injecting test build of the same command line, a real one through the shipped program,
// started as a shell starts it (every signal at its default action). The user gets an error line
// and exit status 1, and nothing on disk changes; once the fault is gone, the same command
// succeeds.
#include "CliRun.h"
#include "ConversionFaults.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class CliFaultTest : public testing::TestWithParam<TFaultCase> {};

TStart StartFor(const TFaultPoint& point)
{
    TStart start;
    if (point.Nth > 0)
        start.InjectedFault = {OsCallName(point.Call), std::to_string(point.Nth)};
    if (point.Real == TRealFault::FileSizeLimit)
        start.FileSizeLimit = FaultFileSizeLimit;
    start.AsOrdinaryUser = point.Real == TRealFault::UnwritableFolder;
    if (point.Streams == TStreams::ErrorToClosedPipe)
        start.Err = TStream::ClosedPipe;
    if (point.Streams == TStreams::Closed)
        start.Out = start.Err = TStream::Closed;
    return start;
}

// What a run told the user, for the fault table.
std::string Said(const TRun& run)
{
    const std::string line = run.Err.substr(0, run.Err.find('\n'));
    const std::string ending = run.Signal != 0 ? std::string("killed by ") + strsignal(run.Signal)
                                               : "exit " + std::to_string(run.ExitCode);
    return (line.empty() ? std::string("nothing") : "`" + line + "`") + ", " + ending;
}

TEST_P(CliFaultTest, SaysSoExitsWithOneAndLosesNothing)
{
    const auto& [point, direction] = GetParam();
    TFaultScene scene(direction, point.Real);
    if (!scene.Unavailable().empty())
        GTEST_SKIP() << scene.Unavailable();
    const std::vector<std::string> arguments = {CommandOf(direction), "--force", scene.Input,
                                                scene.Output};

    const TRun run = RunCli(scene.Dir, arguments, StartFor(point));
    EXPECT_EQ(run.Out, "");
    if (point.Succeeds()) {
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Err, "");
        scene.ExpectConverted();
    } else {
        EXPECT_EQ(run.ExitCode, 1) << Said(run);
        if (point.Streams == TStreams::Caught) {
            EXPECT_EQ(run.Err, "ombrelune-cli: " + scene.Expand(point.Message) + "\n");
        }
        scene.ExpectNothingLost();
    }
    TFaultOutcome outcome{Said(run), scene.DescribeDisk(), ""};
    scene.Unlock();
    const TRun again = RunCli(scene.Dir, arguments);
    EXPECT_EQ(again.ExitCode, 0) << again.Err;
    scene.ExpectConverted();
    outcome.Again = Said(again);
    RecordFaultOutcome(point, "cli", scene, outcome);
}

INSTANTIATE_TEST_SUITE_P(EveryFailurePoint, CliFaultTest,
                         testing::ValuesIn(EveryFaultCase(TFrontEnd::CommandLine)), FaultCaseName);

} // namespace
