/*
 * Builds the one-line texts that commands put on their error stream and turns failures into exit
 * statuses. A path joins a message here through Shown, which escapes control characters, while
 * Fail writes its message as given after the program's name. FailOnWriting and FinishOutput hand a
 * failure to Fail and return its status, so a command can return their answer as its own.
 */
#include "cli/Messages.h"

#include "runtime/Exception.h"
#include "runtime/Strings.h"

#include <algorithm>
#include <new>
#include <ostream>

std::string OutputExists(const std::string& outputPath)
{
    return Shown(outputPath) + ": output file exists; use --force to replace it";
}

std::string Shown(const std::string& path)
{
    return EscapeControlCharacters(path);
}

std::string PlaceOf(const EConvertError& error)
{
    std::string place;
    if (!error.FileName.empty())
        place += Shown(error.FileName) + ":";
    if (error.Line > 0)
        place += std::to_string(error.Line) + ":";
    return place.empty() ? place : place + " ";
}

int Fail(std::ostream& err, const std::string& message, int exitCode)
{
    err << ProgramName << ": " << message << '\n';
    return exitCode;
}

int FailOnWriting(std::ostream& err, const std::string& outputPath,
                  const std::string& outOfMemoryMessage)
{
    // Rethrows the exception in flight to sort it by type; called with none in flight, this would
    // end the program through std::terminate.
    try {
        throw;
    } catch (const EFileExists&) {
        return Fail(err, OutputExists(outputPath));
    } catch (const std::bad_alloc&) {
        return Fail(err, outOfMemoryMessage);
    } catch (const std::exception& error) {
        // An EInOutError already names the operation and the path.
        return Fail(err, error.what());
    }
}

int FinishOutput(std::ostream& out, std::ostream& err, int status, int failStatus)
{
    // The flushed stream also tests false when an earlier write failed, so commands need not check
    // each write.
    if (out.flush())
        return status;
    return Fail(err, "Cannot write standard output", failStatus);
}

std::string DescribeSkippedLine(const std::string& inputPath, const TSkippedLine& skipped)
{
    if (skipped.Line == 0)
        return Shown(inputPath) + ": " + skipped.Reason;
    return Shown(inputPath) + ":" + std::to_string(skipped.Line) +
           (skipped.ReadPast ? ": line read past: " : ": ") + skipped.Reason;
}

void WriteSkippedLineWarnings(std::ostream& err, const std::string& inputPath,
                              const TSkippedLines& skipped)
{
    const auto& kept = skipped.KeptLines();
    const std::size_t shown = std::min(kept.size(), MaxSkippedLineWarnings);
    for (std::size_t k = 0; k < shown; ++k)
        err << ProgramName << ": warning: " << DescribeSkippedLine(inputPath, kept[k]) << '\n';
    // With a Count() of 13 and 10 lines shown, more is 3.
    const std::int64_t more = skipped.Count() - static_cast<std::int64_t>(shown);
    if (more > 0) {
        err << ProgramName << ": warning: " << Shown(inputPath) << ": " << more << " more line"
            << (more == 1 ? "" : "s") << " read past\n";
    }
}
