#include "cli/ImageTools.h"

#include "cli/CommandLine.h"
#include "cli/InputFiles.h"
#include "core/BinaryFile.h"
#include "core/Checksum.h"
#include "core/Image.h"
#include "core/ImageWriter.h"
#include "runtime/Exception.h"
#include "runtime/FileSystem.h"
#include "runtime/Strings.h"

#include <deque>
#include <new>
#include <optional>
#include <ostream>
#include <set>

namespace {

constexpr std::string_view ConvertCommand = "convert";
constexpr std::string_view CrcCommand = "crc";
constexpr std::string_view ExecStartAddress = "exec-start-address";
constexpr std::uint8_t DefaultFill = 0xFF;

// The options of the image commands that take a value, each once at most unless repeatable.
struct TValueOption {
    std::string_view Name;
    bool Repeatable;
};
constexpr TValueOption ValueOptions[] = {
    {"-o", false},          {"--to", false},          {"--overlap", false},
    {"--start", false},     {"--offset", false},      {"--crop", true},
    {"--exclude", true},    {"--fill", true},         {"--pad-to", false},
    {"--crc", true},        {"--checksum", true},     {"--endian", false},
    {"--srec-type", false}, {"--header", false},      {"--binary-from", false},
    {"--binary-at", true},  {"--record-size", false}, {"--disable", false},
};
// The options that take no value.
constexpr std::string_view FlagOptions[] = {"-f", "--force", "--strict", "--no-start", "--count"};

const TValueOption* ValueOptionNamed(std::string_view name)
{
    for (const TValueOption& option : ValueOptions) {
        if (option.Name == name)
            return &option;
    }
    return nullptr;
}

bool IsFlagOption(std::string_view name)
{
    for (const std::string_view flag : FlagOptions) {
        if (flag == name)
            return true;
    }
    return false;
}

[[noreturn]] void Refuse(const std::string& message)
{
    throw TUsageError{message};
}

std::string Hex8(std::uint64_t value)
{
    std::string text = "0x";
    return text.append(IntToHex(static_cast<std::uint32_t>(value), 8));
}

std::optional<std::uint32_t> ParseAddress(std::string_view text)
{
    const std::optional<std::uint64_t> value = ParseUnsigned(text);
    if (!value || *value > 0xFFFFFFFF)
        return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::uint32_t AddressOption(std::string_view option, const std::string& text)
{
    const std::optional<std::uint32_t> address = ParseAddress(text);
    if (!address)
        Refuse(std::string(option) +
               " takes an address from 0 to 0xFFFFFFFF (decimal or 0x hex), not '" + text + "'");
    return *address;
}

// FIRST-LAST, both included.
std::optional<TAddressRange> ParseRange(std::string_view text)
{
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::uint32_t> first = ParseAddress(text.substr(0, dash));
    const std::optional<std::uint32_t> last = ParseAddress(text.substr(dash + 1));
    if (!first || !last || *first > *last)
        return std::nullopt;
    return TAddressRange{*first, *last};
}

const std::string RangeForm = "FIRST-LAST, both included (decimal or 0x hex, FIRST <= LAST)";

TAddressRange RangeOption(std::string_view option, const std::string& text)
{
    const std::optional<TAddressRange> range = ParseRange(text);
    if (!range)
        Refuse(std::string(option) + " takes a range " + RangeForm + ", not '" + text + "'");
    return *range;
}

// What the command line asks convert or crc to do with one input.
struct TInputOperand {
    std::string Path;
    std::optional<std::uint32_t> BinaryAt; // a binary loaded there
    bool Standard() const { return Path == StandardStream; }
    std::string Name() const { return Standard() ? "standard input" : Path; }
};

// "-" and "FILE" are read as text, "-@ADDR" and "FILE@ADDR" as binaries at ADDR.
TInputOperand InputOf(const std::string& operand)
{
    const std::size_t at = operand.rfind('@');
    if (at != std::string::npos && at > 0) {
        if (const std::optional<std::uint32_t> address = ParseAddress(operand.substr(at + 1)))
            return {operand.substr(0, at), address};
    }
    return {operand, std::nullopt};
}

struct TFill {
    std::uint8_t Byte;
    std::optional<TAddressRange> Range;
};

// A value computed and written into the image: --crc or --checksum.
struct TPlacedValue {
    std::string Option;
    std::string Given;
    bool Crc;
    std::string Model;
    std::uint32_t Address;
    std::optional<TAddressRange> Range;
};

struct TImageRequest {
    std::string Command;
    std::vector<std::string> Operands;
    std::vector<TInputOperand> Inputs;
    std::optional<std::string> Output;
    std::optional<std::string> To;
    TOverlapPolicy Overlap = TOverlapPolicy::Error;
    std::optional<std::uint32_t> Start;
    bool NoStart = false;
    std::optional<std::int64_t> Offset;
    std::string OffsetGiven;
    std::vector<TAddressRange> Crops;
    std::vector<TAddressRange> Excludes;
    std::vector<TFill> Fills;
    std::optional<std::uint64_t> PadTo;
    std::vector<TPlacedValue> Values;
    bool BigEndian = false;
    std::optional<std::string> SRecordType;
    std::optional<std::string> Header;
    bool Count = false;
    std::optional<std::uint32_t> BinaryFrom;
    std::optional<std::string> RecordSize;
    bool Force = false;
    bool Strict = false;
    bool DisableStart = false;
    std::set<std::string> Given; // the options given, by name
};

TOverlapPolicy OverlapOf(const std::string& text)
{
    if (text == "error")
        return TOverlapPolicy::Error;
    if (text == "identical")
        return TOverlapPolicy::Identical;
    if (text == "first")
        return TOverlapPolicy::First;
    if (text == "last")
        return TOverlapPolicy::Last;
    Refuse("--overlap takes error, identical, first or last, not '" + text + "'");
}

std::int64_t OffsetOf(const std::string& text)
{
    const bool negative = text.starts_with('-');
    const std::size_t sign = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
    const std::optional<std::uint32_t> magnitude =
        ParseAddress(std::string_view(text).substr(sign));
    if (!magnitude)
        Refuse("--offset takes a number of at most 0xFFFFFFFF with an optional sign (decimal or "
               "0x hex, e.g. -0x08000000), not '" +
               text + "'");
    return negative ? -static_cast<std::int64_t>(*magnitude) : *magnitude;
}

// BYTE or BYTE:FIRST-LAST.
TFill FillOf(const std::string& text)
{
    const std::size_t colon = text.find(':');
    const std::optional<std::uint64_t> byte =
        ParseUnsigned(std::string_view(text).substr(0, colon));
    std::optional<TAddressRange> range;
    if (colon != std::string::npos)
        range = ParseRange(std::string_view(text).substr(colon + 1));
    if (!byte || *byte > 0xFF || (colon != std::string::npos && !range))
        Refuse("--fill takes BYTE or BYTE:" + RangeForm + ", BYTE from 0 to 0xFF, not '" + text +
               "'");
    return {static_cast<std::uint8_t>(*byte), range};
}

std::unique_ptr<TChecksum> MakeValue(bool crc, const std::string& model)
{
    return crc ? MakeCrc(model) : MakeSum(model);
}

// MODEL@ADDR or MODEL@ADDR:FIRST-LAST.
TPlacedValue ValueOf(const std::string& option, const std::string& text)
{
    const bool crc = option == "--crc";
    const std::string form =
        std::string(crc ? "MODEL" : "sum8|sum16|sum32[-neg]") + "@ADDR or ...@ADDR:" + RangeForm;
    const std::size_t at = text.find('@');
    if (at == std::string::npos)
        Refuse(option + " takes " + form + ", not '" + text + "'");
    TPlacedValue placed{option, text, crc, text.substr(0, at), 0, std::nullopt};
    const std::string_view place = std::string_view(text).substr(at + 1);
    const std::size_t colon = place.find(':');
    const std::optional<std::uint32_t> address = ParseAddress(place.substr(0, colon));
    if (colon != std::string_view::npos)
        placed.Range = ParseRange(place.substr(colon + 1));
    if (!address || (colon != std::string_view::npos && !placed.Range))
        Refuse(option + " takes " + form + ", not '" + text + "'");
    placed.Address = *address;
    std::unique_ptr<TChecksum> value;
    try {
        value = MakeValue(crc, placed.Model);
    } catch (const EChecksumModel& error) {
        Refuse(option + ": " + error.Message);
    }
    const std::uint64_t valueEnd = placed.Address + std::uint64_t(value->Width / 8);
    if (valueEnd > AddressSpaceEnd)
        Refuse(option + " " + text + ": the value's " + std::to_string(value->Width / 8) +
               " bytes at " + Hex8(placed.Address) + " run past 0xFFFFFFFF");
    if (placed.Range && placed.Range->First < valueEnd && placed.Range->Last >= placed.Address)
        Refuse(option + " " + text + ": the range covers the value's own bytes at " +
               Hex8(placed.Address) + "-" + Hex8(valueEnd - 1));
    if (placed.Range && placed.Range->Size() % value->WordSize != 0)
        Refuse(option + " " + text + ": the range must hold whole " +
               std::to_string(value->WordSize * 8) + "-bit words");
    return placed;
}

// The value of an option, from "--name=VALUE" or the next argument.
std::string TakeValue(const std::string& name, const std::optional<std::string>& inlineValue,
                      const std::vector<std::string>& arguments, std::size_t& index)
{
    if (inlineValue)
        return *inlineValue;
    if (index + 1 >= arguments.size())
        Refuse("option '" + name + "' needs a value");
    return arguments[++index];
}

void Apply(TImageRequest& request, const std::string& name, const std::string& value,
           const std::vector<std::string>& arguments, std::size_t& index)
{
    if (name == "-o")
        request.Output = value;
    else if (name == "--to")
        request.To = value;
    else if (name == "--overlap")
        request.Overlap = OverlapOf(value);
    else if (name == "--start")
        request.Start = AddressOption(name, value);
    else if (name == "--offset") {
        request.Offset = OffsetOf(value);
        request.OffsetGiven = value;
    } else if (name == "--crop")
        request.Crops.push_back(RangeOption(name, value));
    else if (name == "--exclude")
        request.Excludes.push_back(RangeOption(name, value));
    else if (name == "--fill")
        request.Fills.push_back(FillOf(value));
    else if (name == "--pad-to") {
        const std::optional<std::uint64_t> end = ParseUnsigned(value);
        if (!end || *end > AddressSpaceEnd)
            Refuse("--pad-to takes an address from 0 to 0x100000000 (decimal or 0x hex), not '" +
                   value + "'");
        request.PadTo = end;
    } else if (name == "--crc" || name == "--checksum")
        request.Values.push_back(ValueOf(name, value));
    else if (name == "--endian") {
        if (value != "little" && value != "big")
            Refuse("--endian takes little or big, not '" + value + "'");
        request.BigEndian = value == "big";
    } else if (name == "--srec-type")
        request.SRecordType = value;
    else if (name == "--header") {
        if (value.size() > MaxHeaderSize)
            Refuse("--header takes a text of at most " + std::to_string(MaxHeaderSize) +
                   " bytes, not " + std::to_string(value.size()));
        request.Header = value;
    } else if (name == "--binary-from")
        request.BinaryFrom = AddressOption(name, value);
    else if (name == "--binary-at") {
        const std::uint32_t address = AddressOption(name, value);
        if (index + 1 >= arguments.size())
            Refuse("option '--binary-at' needs an address and a file");
        request.Inputs.push_back({arguments[++index], address});
    } else if (name == "--record-size")
        request.RecordSize = value;
    else if (name == "--disable") {
        if (value != ExecStartAddress)
            Refuse("--disable takes exec-start-address only, not '" + value + "'");
        request.DisableStart = true;
    }
}

void ApplyFlag(TImageRequest& request, const std::string& name)
{
    if (name == "-f" || name == "--force")
        request.Force = true;
    else if (name == "--strict")
        request.Strict = true;
    else if (name == "--no-start")
        request.NoStart = true;
    else if (name == "--count")
        request.Count = true;
}

// An option's name for the checks, "-f" given as "--force".
std::string CanonicalName(const std::string& name)
{
    return name == "-f" ? "--force" : name;
}

bool IsOptionArgument(const std::string& argument)
{
    return argument.size() >= 2 && argument[0] == '-' && argument[1] != '@';
}

// Options may stand anywhere; "--" ends them; the operands keep their order, and so do the
// inputs given with --binary-at among them.
TImageRequest ParseImageArguments(const std::vector<std::string>& arguments)
{
    TImageRequest request;
    bool optionsEnded = false;
    bool commandSeen = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (optionsEnded || !IsOptionArgument(argument)) {
            if (!commandSeen) {
                request.Command = argument;
                commandSeen = true;
            } else if (request.Command == ConvertCommand) {
                if (argument.empty())
                    Refuse("a file name must not be empty");
                request.Inputs.push_back(InputOf(argument));
            } else {
                request.Operands.push_back(argument);
            }
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = argument;
        std::optional<std::string> inlineValue;
        const std::size_t equals = argument.find('=');
        if (argument.starts_with("--") && equals != std::string::npos) {
            name = argument.substr(0, equals);
            inlineValue = argument.substr(equals + 1);
        }
        const TValueOption* option = ValueOptionNamed(name);
        if (!option && !IsFlagOption(name))
            Refuse("unknown option '" + argument + "'");
        if (!option && inlineValue)
            Refuse("option '" + name + "' takes no value");
        const std::string canonical = CanonicalName(name);
        if (option && !option->Repeatable && request.Given.count(canonical))
            Refuse("option '" + name + "' is given more than once");
        request.Given.insert(canonical);
        if (option)
            Apply(request, name, TakeValue(name, inlineValue, arguments, index), arguments, index);
        else
            ApplyFlag(request, name);
    }
    return request;
}

// The options a command takes, beside its operands.
void CheckOptionsOf(const TImageRequest& request)
{
    if (request.Command == ConvertCommand)
        return;
    for (const std::string& name : request.Given) {
        if (name == "--force")
            Refuse("option '--force' is for hex2srec, srec2hex and convert only");
        if (name != "--strict" && name != "--fill")
            Refuse("option '" + name + "' is for convert only");
    }
    if (request.Fills.size() > 1 || (request.Fills.size() == 1 && request.Fills[0].Range))
        Refuse("--fill for crc takes one BYTE, from 0 to 0xFF, and no range");
}

std::string Lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// The output format: --to, or else the output's extension.
TImageFormat OutputFormatOf(const TImageRequest& request)
{
    if (request.To) {
        if (*request.To == "hex")
            return TImageFormat::IntelHex;
        if (*request.To == "srec")
            return TImageFormat::SRecord;
        if (*request.To == "bin")
            return TImageFormat::Binary;
        Refuse("--to takes hex, srec or bin, not '" + *request.To + "'");
    }
    const std::string& output = *request.Output;
    const std::size_t slash = output.find_last_of("/\\");
    const std::size_t dot = output.rfind('.');
    if (output != StandardStream && dot != std::string::npos &&
        (slash == std::string::npos || dot > slash)) {
        const std::string extension = Lowered(output.substr(dot + 1));
        for (const std::string_view hex : {"hex", "ihex", "ihx"}) {
            if (extension == hex)
                return TImageFormat::IntelHex;
        }
        for (const std::string_view srec : {"s19", "s28", "s37", "srec", "mot", "s"}) {
            if (extension == srec)
                return TImageFormat::SRecord;
        }
        if (extension == "bin")
            return TImageFormat::Binary;
    }
    if (output == StandardStream)
        Refuse("cannot tell the output format of standard output: use --to hex, srec or bin");
    Refuse("cannot tell the output format from the name '" + Shown(output) +
           "': use --to hex, srec or bin");
}

TSRecordType SRecordTypeOf(const TImageRequest& request)
{
    if (!request.SRecordType)
        return TSRecordType::S3;
    const std::string& text = *request.SRecordType;
    if (text == "1" || text == "2" || text == "3")
        return static_cast<TSRecordType>(text[0] - '0');
    if (text == "auto")
        return TSRecordType::Auto;
    Refuse("--srec-type takes 1, 2, 3 or auto, not '" + text + "'");
}

std::int32_t RecordSizeOf(const TImageRequest& request, const TImageWriteOptions& options)
{
    if (!request.RecordSize)
        return RecordDataSize;
    const bool hex = options.Format == TImageFormat::IntelHex;
    const std::int32_t largest = hex ? 255 : MaxSRecordSize(options.SRecordType);
    const std::string& text = *request.RecordSize;
    const std::optional<std::uint64_t> size = ParseUnsigned(text);
    if (!size || *size < 1 || *size > static_cast<std::uint64_t>(largest)) {
        const char* const records[] = {"S-records of --srec-type auto", "S1 records", "S2 records",
                                       "S3 records"};
        Refuse("--record-size must be a number from 1 to " + std::to_string(largest) + " for " +
               (hex ? "Intel HEX records" : records[static_cast<int>(options.SRecordType)]) +
               ", not '" + text + "'");
    }
    return static_cast<std::int32_t>(*size);
}

// The options for the writer, with the checks that need the output format.
TImageWriteOptions WriteOptionsOf(const TImageRequest& request)
{
    TImageWriteOptions options;
    options.Format = OutputFormatOf(request);
    const auto refuseFor = [&](const char* option, const char* output) {
        if (request.Given.count(option))
            Refuse(std::string("option '") + option + "' is for " + output + " output only");
    };
    if (options.Format != TImageFormat::SRecord) {
        for (const char* option : {"--srec-type", "--header", "--count"})
            refuseFor(option, "S-record");
    }
    if (options.Format != TImageFormat::Binary)
        refuseFor("--binary-from", "binary");
    if (options.Format == TImageFormat::Binary && request.RecordSize)
        Refuse("option '--record-size' is for Intel HEX and S-record output only");
    options.SRecordType = SRecordTypeOf(request);
    options.RecordSize = RecordSizeOf(request, options);
    options.Header = request.Header;
    options.CountRecord = request.Count;
    options.WriteStartAddress = !request.DisableStart;
    options.BinaryFrom = request.BinaryFrom;
    if (!request.Fills.empty())
        options.GapFill = request.Fills.back().Byte;
    return options;
}

void CheckConvert(const TImageRequest& request)
{
    if (request.Inputs.empty())
        Refuse("missing INPUT");
    if (!request.Output)
        Refuse("missing -o OUTPUT");
    if (request.Output->empty())
        Refuse("a file name must not be empty");
    std::size_t standard = 0;
    for (const TInputOperand& input : request.Inputs)
        standard += input.Standard() ? 1 : 0;
    if (standard > 1)
        Refuse("only one INPUT can be standard input");
    if (request.Start && request.NoStart)
        Refuse("--start and --no-start cannot go together");
}

// The inputs loaded, which the image's runs point into.
struct TLoadedInputs {
    std::deque<TImageFile> Texts;
    std::deque<TMemPageList> Binaries;
    std::deque<TMemoryMap> Maps;
};

// Loads one input as an image tagged with its index. When it cannot, says why on err, sets
// status and answers false.
bool LoadImage(const TInputOperand& input, std::uint32_t index, bool strict, TLoadedInputs& loaded,
               TImage& image, std::ostream& err, int& status)
{
    if (!input.Standard() && FolderExists(input.Path)) {
        status = Fail(err, Shown(input.Path) + ": is a folder, not an input file");
        return false;
    }
    if (!input.Standard() && !FileExists(input.Path)) {
        status = Fail(err, Shown(input.Path) + ": no such input file");
        return false;
    }
    TMemoryMap& map = loaded.Maps.emplace_back();
    std::optional<std::uint32_t> start;
    if (input.BinaryAt) {
        TMemPageList& pages = loaded.Binaries.emplace_back();
        try {
            LoadBinaryFile(input.Path, *input.BinaryAt, pages, input.Standard());
        } catch (const std::bad_alloc&) {
            status = Fail(err, "Not enough memory to load \"" + Shown(input.Name()) + "\"");
            return false;
        } catch (const std::exception& error) {
            status = Fail(err, error.what());
            return false;
        }
        map.Write(pages);
    } else {
        TImageFile& file = loaded.Texts.emplace_back();
        if (!LoadInput(TInput(input.Path), file, strict, err, ExitFailed, status))
            return false;
        if (file.Format == TFileFormat::None && file.HasText) {
            status = Fail(err, Shown(input.Name()) + ": no Intel HEX or S-record line found");
            return false;
        }
        if (file.DataRecordLines == 0 && !file.SkippedLines.Empty()) {
            status = Fail(err, Shown(input.Name()) + (file.Format == TFileFormat::IntelHex
                                                          ? ": no Intel HEX record could be read"
                                                          : ": no S-record could be read"));
            return false;
        }
        WriteSkippedLineWarnings(err, input.Name(), file.SkippedLines);
        map.Write(file.Pages);
        start = file.StartAddress;
    }
    image = TImage(map, index);
    image.StartAddress = start;
    return true;
}

std::string ByteText(std::uint8_t byte)
{
    std::string text = "0x";
    return text.append(IntToHex(byte, 2));
}

std::string ConflictMessage(const EOverlapConflict& conflict, const TImageRequest& request,
                            TOverlapPolicy policy)
{
    const std::string older = Shown(request.Inputs[conflict.OlderSource].Name());
    const std::string newer = Shown(request.Inputs[conflict.NewerSource].Name());
    const std::string bytes = " (" + older + " has " + ByteText(conflict.OlderByte) + ", " + newer +
                              " has " + ByteText(conflict.NewerByte) + ")";
    if (policy == TOverlapPolicy::Identical)
        return older + " and " + newer + " differ at " + Hex8(conflict.Address) + bytes;
    return older + " and " + newer + " overlap at " + Hex8(conflict.Address) + bytes +
           ": choose --overlap identical, first or last";
}

// Computes each --crc and --checksum in the order given and writes it into the image.
void PlaceValues(const TImageRequest& request, TImage& image)
{
    const auto source = static_cast<std::uint32_t>(request.Inputs.size());
    for (const TPlacedValue& placed : request.Values) {
        const std::string given = placed.Option + " " + placed.Given + ": ";
        const std::unique_ptr<TChecksum> value = MakeValue(placed.Crc, placed.Model);
        std::uint64_t first = 0;
        std::uint64_t end = 0;
        if (placed.Range) {
            first = placed.Range->First;
            end = std::uint64_t{placed.Range->Last} + 1;
        } else {
            if (image.Empty() || image.Lowest() >= placed.Address)
                throw EImageError(given + "no byte below " + Hex8(placed.Address) +
                                  " to compute it over: give a range");
            first = image.Lowest();
            end = placed.Address;
        }
        const std::string range = Hex8(first) + "-" + Hex8(end - 1);
        if (const std::optional<std::uint64_t> gap = image.FirstGap(first, end))
            throw EImageError(given + Hex8(*gap) + " in " + range +
                              " holds no byte: fill the gaps first (--fill)");
        if ((end - first) % value->WordSize != 0)
            throw EImageError(given + "the range " + range + " must hold whole " +
                              std::to_string(value->WordSize * 8) + "-bit words");
        image.ForEachBlock(first, end, [&](const std::uint8_t* bytes, std::size_t count) {
            value->Process(bytes, count);
        });
        const std::size_t size = static_cast<std::size_t>(value->Width / 8);
        std::uint8_t bytes[4];
        for (std::size_t k = 0; k < size; ++k) {
            const std::size_t shift = 8 * (request.BigEndian ? size - 1 - k : k);
            bytes[k] = static_cast<std::uint8_t>(value->Value() >> shift);
        }
        image.Place(placed.Address, bytes, size, source);
    }
}

// The operations in their one order: offset, crop, exclude, fills, pad, start address, values.
// A start address given or dropped is decided first, so that the offset neither moves nor refuses
// it.
void Reshape(const TImageRequest& request, TImage& image)
{
    if (request.Start || request.NoStart)
        image.StartAddress.reset();
    if (request.Offset) {
        try {
            image.Offset(*request.Offset);
        } catch (const EImageError& error) {
            throw EImageError("--offset " + request.OffsetGiven + ": " + error.Message);
        }
    }
    if (!request.Crops.empty())
        image.Crop(request.Crops);
    image.Exclude(request.Excludes);
    // A fill without a range covers the image's span as the fills before it left it: the span
    // grows by each ranged fill.
    std::vector<TGapFill> fills;
    std::optional<TGapFill> span;
    if (!image.Empty())
        span = TGapFill{image.Lowest(), image.End()};
    for (const TFill& fill : request.Fills) {
        if (fill.Range) {
            const TGapFill ranged{fill.Range->First, std::uint64_t{fill.Range->Last} + 1, fill.Byte};
            fills.push_back(ranged);
            span = span ? TGapFill{std::min(span->Start, ranged.Start),
                                   std::max(span->End, ranged.End)}
                        : ranged;
        } else if (span) {
            fills.push_back({span->Start, span->End, fill.Byte});
        }
    }
    image.FillGaps(fills);
    if (request.PadTo && !image.Empty())
        image.FillGaps(image.End(), *request.PadTo,
                       request.Fills.empty() ? DefaultFill : request.Fills.back().Byte);
    if (request.Start)
        image.StartAddress = request.Start;
    PlaceValues(request, image);
}

int RunConvert(const TImageRequest& request, std::ostream& err)
{
    CheckConvert(request);
    const TImageWriteOptions options = WriteOptionsOf(request);
    const std::string& outputPath = *request.Output;
    const bool outputIsStandard = outputPath == StandardStream;
    const bool replaceExisting =
        request.Force || outputIsStandard || IsStreamOrNullDevice(outputPath);
    if (!replaceExisting && FileExists(outputPath))
        return Fail(err, OutputExists(outputPath));
    TLoadedInputs loaded;
    TImage image;
    int status = ExitDone;
    try {
        for (std::uint32_t index = 0; index < request.Inputs.size(); ++index) {
            TImage input;
            if (!LoadImage(request.Inputs[index], index, request.Strict, loaded, input, err,
                           status))
                return status;
            image.Merge(input, request.Overlap);
        }
        Reshape(request, image);
        try {
            CheckImageWritable(image, options);
        } catch (const EImageError& error) {
            return Fail(err, Shown(outputPath) + ": " + error.Message);
        }
        TTextFile output(outputPath);
        if (outputIsStandard)
            output.AssignStandardStreams();
        output.ReplaceExisting = replaceExisting;
        WriteImage(image, output, options);
    } catch (const EOverlapConflict& conflict) {
        return Fail(err, ConflictMessage(conflict, request, request.Overlap));
    } catch (const std::exception&) {
        return FailOnWriting(err, outputPath,
                             "Not enough memory to convert to \"" + Shown(outputPath) + "\"");
    }
    return ExitDone;
}

int RunCrc(const TImageRequest& request, std::ostream& out, std::ostream& err)
{
    if (request.Operands.empty())
        Refuse("missing MODEL and FILE");
    if (request.Operands.size() < 2)
        Refuse("missing FILE");
    if (request.Operands.size() > 3)
        Refuse("unexpected argument '" + request.Operands[3] + "'");
    std::unique_ptr<TChecksum> crc;
    try {
        crc = MakeCrc(request.Operands[0]);
    } catch (const EChecksumModel& error) {
        Refuse(error.Message);
    }
    if (request.Operands[1].empty())
        Refuse("a file name must not be empty");
    std::optional<TAddressRange> range;
    if (request.Operands.size() == 3) {
        range = ParseRange(request.Operands[2]);
        if (!range)
            Refuse("the range takes " + RangeForm + ", not '" + request.Operands[2] + "'");
    }
    const TInputOperand input = InputOf(request.Operands[1]);
    TLoadedInputs loaded;
    TImage image;
    int status = ExitDone;
    try {
        if (!LoadImage(input, 0, request.Strict, loaded, image, err, status))
            return status;
        if (!range && image.Empty())
            return Fail(err, Shown(input.Name()) + ": holds no data");
        const std::uint64_t first = range ? range->First : image.Lowest();
        const std::uint64_t end = range ? std::uint64_t{range->Last} + 1 : image.End();
        if (!request.Fills.empty())
            image.FillGaps(first, end, request.Fills.front().Byte);
        const std::string shownRange = Hex8(first) + "-" + Hex8(end - 1);
        if (const std::optional<std::uint64_t> gap = image.FirstGap(first, end))
            return Fail(err, Shown(input.Name()) + ": " + Hex8(*gap) + " in " + shownRange +
                                 " holds no byte: fill the gaps with --fill BYTE");
        if ((end - first) % crc->WordSize != 0)
            return Fail(err, Shown(input.Name()) + ": the range " + shownRange +
                                 " must hold whole 32-bit words");
        image.ForEachBlock(first, end, [&](const std::uint8_t* bytes, std::size_t count) {
            crc->Process(bytes, count);
        });
    } catch (const std::exception& error) {
        return Fail(err, error.what());
    }
    out << "0x" << IntToHex(crc->Value(), crc->Width / 4) << '\n';
    return FinishOutput(out, err, ExitDone);
}

} // namespace

bool IsImageCommand(std::string_view command)
{
    return command == ConvertCommand || command == CrcCommand;
}

bool ImageOptionTakesValue(std::string_view option)
{
    return ValueOptionNamed(option) != nullptr;
}

int RunImageCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    const TImageRequest request = ParseImageArguments(arguments);
    CheckOptionsOf(request);
    if (request.Command == CrcCommand)
        return RunCrc(request, out, err);
    return RunConvert(request, err);
}
