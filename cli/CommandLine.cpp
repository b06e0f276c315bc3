#include "cli/CommandLine.h"

#include "cli/ImageTools.h"
#include "cli/Inspect.h"
#include "cli/Messages.h"
#include "cli/Options.h"
#include "core/Conversion.h"
#include "core/HexFile.h"
#include "core/S3File.h"
#include "runtime/Exception.h"
#include "runtime/FileSystem.h"
#include "runtime/Strings.h"

#include <optional>
#include <ostream>
#include <string_view>

namespace {

// The one feature --disable names, in srec_cat's words: the start address records, which for
// S-records are the termination record.
constexpr std::string_view ExecStartAddress = "exec-start-address";

// What the arguments ask of a conversion, info or compare.
struct TRequest {
    enum class TAction { Convert, Info, Compare } Action = TAction::Convert;
    TDirection Direction = TDirection::HexToSRec;
    std::vector<std::string> Files;
    bool Force = false;
    std::optional<std::string> RecordSize; // as given
    std::optional<std::string> Disable;    // the feature named by --disable, as given
    bool Json = false;
    bool Strict = false;
};

struct TCommand {
    std::string_view Name;
    TRequest::TAction Action;
    TDirection Direction;
    std::size_t FileCount;
    const char* FileNames; // for "missing ..." messages
};

constexpr TCommand Commands[] = {
    {"hex2srec", TRequest::TAction::Convert, TDirection::HexToSRec, 2, "INPUT and OUTPUT"},
    {"srec2hex", TRequest::TAction::Convert, TDirection::SRecToHex, 2, "INPUT and OUTPUT"},
    {"info", TRequest::TAction::Info, TDirection::HexToSRec, 1, "FILE"},
    {"compare", TRequest::TAction::Compare, TDirection::HexToSRec, 2, "A and B"},
};

const TCommand& CommandNamed(std::string_view name)
{
    for (const TCommand& command : Commands) {
        if (command.Name == name)
            return command;
    }
    return Commands[0];
}

// "missing OUTPUT", "missing INPUT and OUTPUT", "missing B", ...
std::string MissingFiles(const TCommand& command, std::size_t given)
{
    const std::string names = command.FileNames;
    if (given == 0)
        return "missing " + names;
    return "missing " + names.substr(names.rfind(' ') + 1);
}

// The request of a conversion, info or compare, with the checks of its operands and values.
TRequest RequestOf(const TCommandLine& line)
{
    const TCommand& command = CommandNamed(line.Command->Name);
    TRequest request;
    request.Action = command.Action;
    request.Direction = command.Direction;
    request.Files = line.Operands();
    if (request.Files.size() < command.FileCount)
        throw TUsageError{MissingFiles(command, request.Files.size())};
    if (request.Files.size() > command.FileCount)
        throw TUsageError{"unexpected argument '" + request.Files[command.FileCount] + "'"};
    for (const std::string& file : request.Files) {
        if (file.empty())
            throw TUsageError{"a file name must not be empty"};
    }
    for (const TArgument& argument : line.Arguments) {
        if (!argument.Option)
            continue;
        switch (argument.Option->Id) {
        case TOptionId::Force:
            request.Force = true;
            break;
        case TOptionId::Strict:
            request.Strict = true;
            break;
        case TOptionId::Json:
            request.Json = true;
            break;
        case TOptionId::RecordSize:
            request.RecordSize = argument.Values.front();
            break;
        case TOptionId::Disable:
            request.Disable = argument.Values.front();
            break;
        default:
            break;
        }
    }
    if (request.Disable && *request.Disable != ExecStartAddress)
        throw TUsageError{"--disable takes exec-start-address only, not '" + *request.Disable +
                          "'"};
    if (request.Action == TRequest::TAction::Compare && request.Files[0] == StandardStream &&
        request.Files[1] == StandardStream)
        throw TUsageError{"only one of A and B can be standard input"};
    return request;
}

// The record size asked for, checked against what the direction's writer can hold.
std::int32_t RecordSizeOf(const TRequest& request)
{
    if (!request.RecordSize)
        return RecordDataSize;
    const bool writesHex = request.Direction == TDirection::SRecToHex;
    const std::int32_t largest = writesHex ? THexFile::MaxRecordSize : TS3File::MaxRecordSize;
    const std::string& text = *request.RecordSize;
    const std::optional<std::uint64_t> size = ParseUnsigned(text);
    if (!size || *size < 1 || *size > static_cast<std::uint64_t>(largest))
        throw TUsageError{
            "--record-size must be a number from 1 to " + std::to_string(largest) +
            (writesHex ? " for srec2hex (Intel HEX records)" : " for hex2srec (S3 records)") +
            ", not '" + text + "'"};
    return static_cast<std::int32_t>(*size);
}

// "fw.s19: no Intel HEX record could be read: it holds S-records (use srec2hex)": the input of a
// conversion that found no record of its format, and the command for it when it holds the other.
std::string NoRecordError(TDirection direction, const std::string& inputName, bool holdsOther)
{
    const bool readsHex = direction == TDirection::HexToSRec;
    std::string message = Shown(inputName) + (readsHex ? ": no Intel HEX record could be read"
                                                       : ": no S-record could be read");
    if (holdsOther)
        message += readsHex ? ": it holds S-records (use srec2hex)"
                            : ": it holds Intel HEX records (use hex2srec)";
    return message;
}

// The checks of the window's conversion, in its order: the input must exist; an existing output
// is replaced only when forced (there is no one to ask), also when it appears while the input is
// read; then the one conversion sequence, which loads the whole input before it starts the output
// and replaces the output only at the end. Standard input and output need neither check, nor do
// the null device and the process's own streams by name (/dev/stdout), which replace nothing.
int Convert(const TRequest& request, std::ostream& err)
{
    const std::string& inputPath = request.Files[0];
    const std::string& outputPath = request.Files[1];
    TConversionOptions options;
    options.RecordSize = RecordSizeOf(request);
    options.InputIsStandard = inputPath == StandardStream;
    options.OutputIsStandard = outputPath == StandardStream;
    const bool outputReplacesNothing = options.OutputIsStandard || IsStreamOrNullDevice(outputPath);
    options.ReplaceExisting = request.Force || outputReplacesNothing;
    if (!options.InputIsStandard && FolderExists(inputPath))
        return Fail(err, Shown(inputPath) + ": is a folder, not an input file");
    options.WriteStartAddress = !request.Disable;
    if (!options.InputIsStandard && !FileExists(inputPath))
        return Fail(err, Shown(inputPath) + ": no such input file");
    if (!options.ReplaceExisting && FileExists(outputPath))
        return Fail(err, OutputExists(outputPath));
    options.SkippedLinePolicy =
        request.Strict ? TSkippedLinePolicy::Refuse : TSkippedLinePolicy::Report;
    TConversionResult result;
    try {
        result = RunConversion(request.Direction, inputPath, outputPath, options);
    } catch (const EConvertError& error) {
        return Fail(err, PlaceOf(error) + error.Message);
    } catch (const std::exception&) {
        return FailOnWriting(err, outputPath,
                             "Not enough memory to convert \"" + Shown(inputPath) + "\"");
    }
    const std::string inputName = options.InputIsStandard ? "standard input" : inputPath;
    switch (result.Outcome) {
    case TConversionResult::TOutcome::NoInput:
        return Fail(err, Shown(inputPath) + ": no such input file");
    case TConversionResult::TOutcome::Refused:
        return Fail(err, DescribeSkippedLine(inputName, result.SkippedLines.KeptLines().front()));
    case TConversionResult::TOutcome::NoRecords:
        return Fail(err, NoRecordError(request.Direction, inputName, result.HoldsOtherFormat));
    case TConversionResult::TOutcome::Done:
        break;
    }
    WriteSkippedLineWarnings(err, inputName, result.SkippedLines);
    return ExitDone;
}

int Run(const TRequest& request, std::ostream& out, std::ostream& err)
{
    switch (request.Action) {
    case TRequest::TAction::Convert:
        return Convert(request, err);
    case TRequest::TAction::Info:
        return ShowInfo(request.Files[0], request.Json, request.Strict, out, err);
    case TRequest::TAction::Compare:
        return CompareFiles(request.Files[0], request.Files[1], request.Strict, !request.Disable,
                            out, err);
    }
    return ExitDone;
}

} // namespace

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    try {
        const TCommandLine line = ParseCommandLine(arguments);
        if (line.Help)
            return FinishOutput(out << UsageText(), err, ExitDone);
        if (line.Version)
            return FinishOutput(out << ProgramName << ' ' << OMBRELUNE_VERSION << '\n', err,
                                ExitDone);
        if (line.Command->Id == ForConvert || line.Command->Id == ForCrc)
            return RunImageCommand(line, out, err);
        return Run(RequestOf(line), out, err);
    } catch (const TUsageError& error) {
        return Fail(err, error.Message + " (see '" + ProgramName + " --help')", ExitUsage);
    }
}
