#include "cli/CommandLine.h"

#include "core/Conversion.h"
#include "runtime/Exception.h"
#include "runtime/FileSystem.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <string_view>

namespace {

constexpr const char* Usage =
    "Usage: ombrelune-cli [-f] hex2srec INPUT OUTPUT\n"
    "       ombrelune-cli [-f] srec2hex INPUT OUTPUT\n"
    "Converts a firmware memory image between Intel HEX and Motorola S-records.\n"
    "\n"
    "  hex2srec     read Intel HEX from INPUT, write S3 records to OUTPUT\n"
    "  srec2hex     read S1, S2 and S3 records from INPUT, write Intel HEX to OUTPUT\n"
    "  -f, --force  replace OUTPUT if it exists\n"
    "  --strict     fail, writing nothing, when a line of INPUT is read past\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "The whole INPUT is read before OUTPUT is written, and OUTPUT is replaced only when the\n"
    "conversion succeeds. A line of INPUT that is not a record the reader can use is read past:\n"
    "the conversion goes on and warns about it on standard error (blank lines and S0 header\n"
    "lines are read past silently). Otherwise nothing is printed on success.\n"
    "Exit status: 0 done, 1 the conversion failed (nothing replaced), 2 usage error.\n"
    "\n"
    "Example:\n"
    "  ombrelune-cli hex2srec build/fw.hex build/fw.s19\n";

// What the arguments ask for.
struct TRequest {
    enum class TAction { Convert, Help, Version } Action = TAction::Convert;
    TDirection Direction = TDirection::HexToSRec;
    std::string InputPath;
    std::string OutputPath;
    bool Force = false;
    bool Strict = false;
};

// The reason the arguments were refused, told in one line.
struct TUsageError {
    std::string Message;
};

std::optional<TDirection> DirectionNamed(std::string_view command)
{
    if (command == "hex2srec")
        return TDirection::HexToSRec;
    if (command == "srec2hex")
        return TDirection::SRecToHex;
    return std::nullopt;
}

// Options may stand anywhere; "--" ends them, so that a file name may start with "-".
// --help and --version win over everything else.
TRequest ParseArguments(const std::vector<std::string>& arguments)
{
    TRequest request;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    std::optional<TUsageError> firstError;
    for (const std::string& argument : arguments) {
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            request.Action = TRequest::TAction::Help;
            return request;
        } else if (argument == "--version") {
            request.Action = TRequest::TAction::Version;
        } else if (argument == "-f" || argument == "--force") {
            request.Force = true;
        } else if (argument == "--strict") {
            request.Strict = true;
        } else if (!firstError) {
            firstError = TUsageError{"unknown option '" + argument + "'"};
        }
    }
    if (request.Action == TRequest::TAction::Version)
        return request;
    if (firstError)
        throw *firstError;
    if (operands.empty())
        throw TUsageError{"missing command: hex2srec or srec2hex"};
    const auto direction = DirectionNamed(operands[0]);
    if (!direction)
        throw TUsageError{"unknown command '" + operands[0] + "': use hex2srec or srec2hex"};
    if (operands.size() < 3)
        throw TUsageError{operands.size() == 2 ? "missing OUTPUT" : "missing INPUT and OUTPUT"};
    if (operands.size() > 3)
        throw TUsageError{"unexpected argument '" + operands[3] + "'"};
    if (operands[1].empty() || operands[2].empty())
        throw TUsageError{"a file name must not be empty"};
    request.Direction = *direction;
    request.InputPath = operands[1];
    request.OutputPath = operands[2];
    return request;
}

// Where a conversion error happened, "file:line: ", as far as it is known.
std::string PlaceOf(const EConvertError& error)
{
    std::string place;
    if (!error.FileName.empty())
        place += error.FileName + ":";
    if (error.Line > 0)
        place += std::to_string(error.Line) + ":";
    return place.empty() ? place : place + " ";
}

int Fail(std::ostream& err, const std::string& message, int exitCode = ExitFailed)
{
    err << ProgramName << ": " << message << '\n';
    return exitCode;
}

// "file:line: line read past: reason", as both the warnings and the --strict error say it.
std::string DescribeSkippedLine(const std::string& inputPath, const TSkippedLine& skipped)
{
    return inputPath + ":" + std::to_string(skipped.Line) + ": line read past: " + skipped.Reason;
}

// The checks of the window's conversion, in its order: the input must exist; an existing output
// is replaced only when forced (there is no one to ask); then the one conversion sequence, which
// loads the whole input before it starts the output and replaces the output only at the end.
int Convert(const TRequest& request, std::ostream& err)
{
    if (!FileExists(request.InputPath))
        return Fail(err, request.InputPath + ": no such input file");
    if (!request.Force && FileExists(request.OutputPath))
        return Fail(err, request.OutputPath + ": output file exists; use --force to replace it");
    const auto policy = request.Strict ? TSkippedLinePolicy::Refuse : TSkippedLinePolicy::Report;
    TConversionResult result;
    try {
        result = RunConversion(request.Direction, request.InputPath, request.OutputPath, policy);
    } catch (const EConvertError& error) {
        return Fail(err, PlaceOf(error) + error.Message);
    } catch (const std::exception& error) {
        // An EInOutError already names the operation and the path.
        return Fail(err, error.what());
    }
    switch (result.Outcome) {
    case TConversionResult::TOutcome::NoInput:
        return Fail(err, request.InputPath + ": no such input file");
    case TConversionResult::TOutcome::Refused:
        return Fail(
            err, DescribeSkippedLine(request.InputPath, result.SkippedLines.KeptLines().front()));
    case TConversionResult::TOutcome::Done:
        break;
    }
    WriteSkippedLineWarnings(err, request.InputPath, result.SkippedLines);
    return ExitDone;
}

} // namespace

void WriteSkippedLineWarnings(std::ostream& err, const std::string& inputPath,
                              const TSkippedLines& skipped)
{
    const auto& kept = skipped.KeptLines();
    const std::size_t shown = std::min(kept.size(), MaxSkippedLineWarnings);
    for (std::size_t k = 0; k < shown; ++k)
        err << ProgramName << ": warning: " << DescribeSkippedLine(inputPath, kept[k]) << '\n';
    const std::int64_t more = skipped.Count() - static_cast<std::int64_t>(shown);
    if (more > 0) {
        err << ProgramName << ": warning: " << inputPath << ": " << more << " more line"
            << (more == 1 ? "" : "s") << " read past\n";
    }
}

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    TRequest request;
    try {
        request = ParseArguments(arguments);
    } catch (const TUsageError& error) {
        return Fail(err, error.Message + " (see '" + ProgramName + " --help')", ExitUsage);
    }
    switch (request.Action) {
    case TRequest::TAction::Help:
        out << Usage;
        return ExitDone;
    case TRequest::TAction::Version:
        out << ProgramName << ' ' << OMBRELUNE_VERSION << '\n';
        return ExitDone;
    case TRequest::TAction::Convert:
        break;
    }
    return Convert(request, err);
}
