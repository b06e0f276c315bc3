#include "cli/CommandLine.h"

#include "cli/ImageTools.h"
#include "cli/Inspect.h"
#include "cli/Messages.h"
#include "core/Conversion.h"
#include "core/HexFile.h"
#include "core/S3File.h"
#include "runtime/Exception.h"
#include "runtime/FileSystem.h"
#include "runtime/Strings.h"

#include <algorithm>
#include <charconv>
#include <new>
#include <optional>
#include <ostream>
#include <string_view>

namespace {

constexpr const char* Usage =
    "Usage: ombrelune-cli [-f] [--strict] [--record-size N] [--disable=exec-start-address]\n"
    "                     hex2srec INPUT OUTPUT\n"
    "       ombrelune-cli [-f] [--strict] [--record-size N] [--disable=exec-start-address]\n"
    "                     srec2hex INPUT OUTPUT\n"
    "       ombrelune-cli info [--json] [--strict] FILE\n"
    "       ombrelune-cli compare [--strict] [--disable=exec-start-address] A B\n"
    "       ombrelune-cli [-f] [--strict] convert [OPTIONS] INPUT... -o OUTPUT\n"
    "       ombrelune-cli [--strict] crc [--fill BYTE] MODEL FILE [FIRST-LAST]\n"
    "       ombrelune-cli --help | --version\n"
    "Converts a firmware memory image between Intel HEX and Motorola S-records, tells what a\n"
    "file holds, compares the images of two files, and merges, reshapes and checksums images\n"
    "for firmware builds.\n"
    "\n"
    "Commands:\n"
    "  hex2srec INPUT OUTPUT  read Intel HEX from INPUT, write S3 records to OUTPUT\n"
    "                           ombrelune-cli hex2srec build/fw.hex build/fw.s19\n"
    "  srec2hex INPUT OUTPUT  read S1, S2 and S3 records from INPUT, write Intel HEX to OUTPUT\n"
    "                           ombrelune-cli srec2hex build/fw.s19 build/fw.hex\n"
    "  info FILE              the format, the records of each type, the data bytes, the address\n"
    "                         ranges, overlaps and start addresses of FILE, one fact a line\n"
    "                           ombrelune-cli info build/fw.hex\n"
    "  compare A B            whether A and B (each in either format) put the same byte at\n"
    "                         every address and give the same start address; a later record\n"
    "                         overrides an earlier one\n"
    "                           ombrelune-cli compare build/fw.hex build/fw.s19\n"
    "  convert INPUT... -o OUTPUT\n"
    "                         merge the INPUTs (Intel HEX or S-records, told from the content;\n"
    "                         FILE@ADDR a raw binary loaded at ADDR), reshape the image and\n"
    "                         write it as Intel HEX, S-records or a binary\n"
    "                           ombrelune-cli convert boot.hex app.hex -o fw.hex\n"
    "  crc MODEL FILE [FIRST-LAST]\n"
    "                         print the CRC of FILE's image (or of FIRST-LAST), e.g. 0xCBF43926\n"
    "                           ombrelune-cli crc CRC-32 fw.hex 0x08000000-0x0801FFFB\n"
    "\n"
    "convert runs its operations in this order, whatever the order of the options: 1. merge;\n"
    "2. --offset; 3. --crop, then --exclude; 4. --fill, then --pad-to; 5. --crc and --checksum,\n"
    "in the order given; 6. the write. A range FIRST-LAST includes both ends, everywhere.\n"
    "Numbers are decimal or hexadecimal after 0x.\n"
    "\n"
    "Options of convert:\n"
    "  -o OUTPUT              the output file; - writes standard output\n"
    "                           ombrelune-cli convert fw.hex -o - --to srec\n"
    "  --to FORMAT            hex, srec or bin; else told from OUTPUT's extension (.hex .ihex\n"
    "                         .ihx; .s19 .s28 .s37 .srec .mot .s; .bin)\n"
    "                           ombrelune-cli convert fw.hex --to bin -o fw.img\n"
    "  --binary-at ADDR FILE  the raw binary FILE loaded at ADDR, as FILE@ADDR (-@ADDR reads\n"
    "                         standard input as a binary)\n"
    "                           ombrelune-cli convert --binary-at 0x08000000 fw.bin -o fw.hex\n"
    "  --overlap POLICY       where inputs overlap: error (the default), identical (allowed\n"
    "                         where the bytes agree), first or last (that input's bytes win)\n"
    "                           ombrelune-cli convert --overlap last boot.hex app.hex -o fw.hex\n"
    "  --start ADDR           the output's start address (else the last input's that has one)\n"
    "                           ombrelune-cli convert fw.hex --start 0x080001C1 -o fw.s19\n"
    "  --no-start             write no start address\n"
    "                           ombrelune-cli convert fw.hex --no-start -o fw.s19\n"
    "  --offset N             move every byte and the start address by N (e.g. -0x08000000)\n"
    "                           ombrelune-cli convert fw.hex --offset -0x08000000 -o fw0.hex\n"
    "  --crop FIRST-LAST      keep only these addresses (repeatable: their union)\n"
    "                           ombrelune-cli convert fw.hex --crop 0x08000000-0x0801FFFF -o "
    "a.hex\n"
    "  --exclude FIRST-LAST   drop these addresses (repeatable)\n"
    "                           ombrelune-cli convert fw.hex --exclude 0x0800F800-0x0800FFFF -o "
    "a.hex\n"
    "  --fill BYTE[:FIRST-LAST]\n"
    "                         give BYTE to the empty addresses inside the image's span, or\n"
    "                         inside FIRST-LAST; also the byte of --pad-to and of a binary's\n"
    "                         gaps (0xFF by default)\n"
    "                           ombrelune-cli convert fw.hex --fill 0xFF:0x08000000-0x0801FFFF -o "
    "a.hex\n"
    "  --pad-to ADDR          extend the image with the fill byte up to ADDR, not included\n"
    "                           ombrelune-cli convert fw.hex --pad-to 0x08020000 -o fw.bin\n"
    "  --crc MODEL@ADDR[:FIRST-LAST]\n"
    "                         write the CRC of FIRST-LAST (default: the lowest address up to\n"
    "                         ADDR-1, without gaps) at ADDR. MODEL: a CRC RevEng catalogue name\n"
    "                         (CRC-32, CRC-32/MPEG-2, CRC-32C, CRC-16/MODBUS, CRC-16/XMODEM,\n"
    "                         CRC-16/IBM-3740, CRC-16/KERMIT, CRC-8/SMBUS and more), STM32 (the\n"
    "                         STM32 CRC unit over little-endian words), or width=32,poly=...,\n"
    "                         init=...,refin=true,refout=true,xorout=...[,check=...]\n"
    "                           ombrelune-cli convert fw.hex --fill 0xFF --crc CRC-32@0x7FFC -o "
    "a.hex\n"
    "  --checksum SUM@ADDR[:FIRST-LAST]\n"
    "                         write a sum of bytes: sum8, sum16 or sum32, -neg for its two's\n"
    "                         complement\n"
    "                           ombrelune-cli convert fw.hex --checksum sum16-neg@0x7FFE -o a.hex\n"
    "  --endian ORDER         little (the default) or big: the byte order of CRCs and sums\n"
    "                           ombrelune-cli convert fw.hex --endian big --crc CRC-16@0x7FFE -o "
    "a.hex\n"
    "  --srec-type TYPE       S-record data records: 1, 2, 3 (the default) or auto (the smallest\n"
    "                         that holds every address), ended by S9, S8 or S7\n"
    "                           ombrelune-cli convert fw.hex --srec-type auto -o fw.s19\n"
    "  --header TEXT          an S0 header record holding TEXT\n"
    "                           ombrelune-cli convert fw.hex --header fw.s19 -o fw.s19\n"
    "  --count                an S5 count record (S6 past 65535 records)\n"
    "                           ombrelune-cli convert fw.hex --count -o fw.s19\n"
    "  --binary-from ADDR     a binary starts at ADDR (default: the lowest address)\n"
    "                           ombrelune-cli convert fw.hex --binary-from 0x08000000 -o fw.bin\n"
    "\n"
    "Options:\n"
    "  -f, --force            replace OUTPUT if it exists (hex2srec, srec2hex, convert)\n"
    "                           ombrelune-cli -f hex2srec fw.hex fw.s19\n"
    "  --strict               fail, writing nothing, when a line of an input file is read past\n"
    "                           ombrelune-cli --strict hex2srec fw.hex fw.s19\n"
    "                           ombrelune-cli --strict compare fw.hex fw.s19\n"
    "  --record-size N        data bytes per written record, default 128: 1 to 250 for\n"
    "                         hex2srec, 1 to 255 for srec2hex and Intel HEX, 250 to 252 for\n"
    "                         S3 to S1. Many bootloaders accept no more than 16 or 32.\n"
    "                           ombrelune-cli --record-size 16 srec2hex fw.s19 fw.hex\n"
    "  --disable=exec-start-address\n"
    "                         write no start address: no S7 termination record, no 05 record\n"
    "                         (srec_cat's name for them), as Ombrelune wrote before;\n"
    "                         compare: leave the start addresses out of the comparison\n"
    "                           ombrelune-cli --disable=exec-start-address hex2srec fw.hex fw.s19\n"
    "                           ombrelune-cli compare --disable=exec-start-address a.hex b.s19\n"
    "  --json                 info: the same facts as one JSON object\n"
    "                           ombrelune-cli info --json fw.hex\n"
    "  -h, --help             show this help and exit\n"
    "                           ombrelune-cli --help\n"
    "  --version              show the version and exit\n"
    "                           ombrelune-cli --version\n"
    "  --                     end of the options, for file names that start with '-'\n"
    "                           ombrelune-cli hex2srec -- -fw.hex fw.s19\n"
    "  -                      as INPUT, FILE, A or B: read standard input; as OUTPUT: write\n"
    "                         standard output\n"
    "                           ombrelune-cli hex2srec - - < fw.hex > fw.s19\n"
    "                           ombrelune-cli compare - fw.s19 < fw.hex\n"
    "\n"
    "The whole INPUT is read before OUTPUT is written, and OUTPUT is replaced only when the\n"
    "conversion succeeds. A line of INPUT that is not a record the reader can use is read past:\n"
    "the conversion goes on and warns about it on standard error (blank lines and S0 header\n"
    "lines are read past silently). Otherwise nothing is printed on success. compare warns the\n"
    "same way; info lists those lines among its facts. Every file is read once, from start to\n"
    "end, so pipes and FIFOs do as well as files.\n"
    "Exit status: 0 done (compare: the same image), 1 the conversion, convert, crc or info\n"
    "failed, also for a reason in the data such as an overlap or a gap in a CRC's range\n"
    "(compare: the images differ), 2 a usage error (compare: also a file that cannot be read,\n"
    "or a result that cannot be written).\n";

// The one feature --disable names, in srec_cat's words: the start address records, which for
// S-records are the termination record.
constexpr std::string_view ExecStartAddress = "exec-start-address";

// What the arguments ask for.
struct TRequest {
    enum class TAction { Convert, Info, Compare, Help, Version } Action = TAction::Convert;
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

constexpr std::string_view CommandNames = "hex2srec, srec2hex, info, compare, convert or crc";

const TCommand* CommandNamed(std::string_view name)
{
    for (const TCommand& command : Commands) {
        if (command.Name == name)
            return &command;
    }
    return nullptr;
}

// "missing OUTPUT", "missing INPUT and OUTPUT", "missing B", ...
std::string MissingFiles(const TCommand& command, std::size_t given)
{
    const std::string names = command.FileNames;
    if (given == 0)
        return "missing " + names;
    return "missing " + names.substr(names.rfind(' ') + 1);
}

// An option that takes a value: "--name VALUE" or "--name=VALUE". Answers whether argument is
// the option; the value is taken from the next argument when needed.
bool TakeValueOption(std::string_view name, const std::vector<std::string>& arguments,
                     std::size_t& index, std::optional<std::string>& value)
{
    const std::string& argument = arguments[index];
    if (argument == name) {
        if (index + 1 >= arguments.size())
            throw TUsageError{"option '" + std::string(name) + "' needs a value"};
        value = arguments[++index];
        return true;
    }
    if (argument.size() > name.size() && argument.starts_with(name) &&
        argument[name.size()] == '=') {
        value = argument.substr(name.size() + 1);
        return true;
    }
    return false;
}

// Checks that the options given fit the command.
void CheckOptions(const TRequest& request)
{
    const bool converts = request.Action == TRequest::TAction::Convert;
    if (!converts && request.Force)
        throw TUsageError{"option '--force' is for hex2srec and srec2hex only"};
    if (!converts && request.RecordSize)
        throw TUsageError{"option '--record-size' is for hex2srec and srec2hex only"};
    if (!converts && request.Action != TRequest::TAction::Compare && request.Disable)
        throw TUsageError{"option '--disable' is for hex2srec, srec2hex and compare only"};
    if (request.Disable && *request.Disable != ExecStartAddress)
        throw TUsageError{"--disable takes exec-start-address only, not '" + *request.Disable +
                          "'"};
    if (request.Action != TRequest::TAction::Info && request.Json)
        throw TUsageError{"option '--json' is for info only"};
    if (request.Action == TRequest::TAction::Compare && request.Files[0] == StandardStream &&
        request.Files[1] == StandardStream)
        throw TUsageError{"only one of A and B can be standard input"};
}

// Options may stand anywhere; "--" ends them, so that a file name may start with "-", and "-"
// alone is a file name. --help and --version win over everything else.
TRequest ParseArguments(const std::vector<std::string>& arguments)
{
    TRequest request;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    bool versionAsked = false;
    std::optional<TUsageError> firstError;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            request.Action = TRequest::TAction::Help;
            return request;
        } else if (argument == "--version") {
            versionAsked = true;
        } else if (argument == "-f" || argument == "--force") {
            request.Force = true;
        } else if (argument == "--json") {
            request.Json = true;
        } else if (TakeValueOption("--record-size", arguments, index, request.RecordSize)) {
        } else if (TakeValueOption("--disable", arguments, index, request.Disable)) {
        } else if (argument == "--strict") {
            request.Strict = true;
        } else if (!firstError) {
            firstError = TUsageError{"unknown option '" + argument + "'"};
        }
    }
    if (versionAsked) {
        request.Action = TRequest::TAction::Version;
        return request;
    }
    if (firstError)
        throw *firstError;
    if (operands.empty())
        throw TUsageError{"missing command: " + std::string(CommandNames)};
    const TCommand* command = CommandNamed(operands[0]);
    if (!command)
        throw TUsageError{"unknown command '" + operands[0] + "': use " +
                          std::string(CommandNames)};
    request.Action = command->Action;
    request.Direction = command->Direction;
    request.Files.assign(operands.begin() + 1, operands.end());
    if (request.Files.size() < command->FileCount)
        throw TUsageError{MissingFiles(*command, request.Files.size())};
    if (request.Files.size() > command->FileCount)
        throw TUsageError{"unexpected argument '" + request.Files[command->FileCount] + "'"};
    for (const std::string& file : request.Files) {
        if (file.empty())
            throw TUsageError{"a file name must not be empty"};
    }
    CheckOptions(request);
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
    std::int32_t size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || size < 1 ||
        size > largest)
        throw TUsageError{
            "--record-size must be a number from 1 to " + std::to_string(largest) +
            (writesHex ? " for srec2hex (Intel HEX records)" : " for hex2srec (S3 records)") +
            ", not '" + text + "'"};
    return size;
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
    case TRequest::TAction::Help:
        return FinishOutput(out << Usage, err, ExitDone);
    case TRequest::TAction::Version:
        return FinishOutput(out << ProgramName << ' ' << OMBRELUNE_VERSION << '\n', err, ExitDone);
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

// The command word: the first argument that is neither an option nor an option's value ("" when
// there is none). asksHelp tells whether -h, --help or --version stands among the options.
std::string CommandWord(const std::vector<std::string>& arguments, bool& asksHelp)
{
    std::string command;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == "--") {
            if (command.empty() && index + 1 < arguments.size())
                command = arguments[index + 1];
            break;
        }
        if (argument.size() < 2 || argument[0] != '-' || argument[1] == '@') {
            if (command.empty())
                command = argument;
            continue;
        }
        asksHelp = asksHelp || argument == "-h" || argument == "--help" || argument == "--version";
        if (argument == "--binary-at")
            index += 2;
        else if (argument == "--record-size" || argument == "--disable" ||
                 ImageOptionTakesValue(argument))
            ++index;
    }
    return command;
}

} // namespace

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    try {
        bool asksHelp = false;
        if (IsImageCommand(CommandWord(arguments, asksHelp)) && !asksHelp)
            return RunImageCommand(arguments, out, err);
        return Run(ParseArguments(arguments), out, err);
    } catch (const TUsageError& error) {
        return Fail(err, error.Message + " (see '" + ProgramName + " --help')", ExitUsage);
    }
}
