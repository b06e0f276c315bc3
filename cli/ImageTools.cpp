#include "cli/ImageTools.h"

#include "cli/InputFiles.h"
#include "cli/Messages.h"
#include "cli/Options.h"
#include "core/BinaryFile.h"
#include "core/Checksum.h"
#include "core/Image.h"
#include "core/ImageRecipe.h"
#include "core/ImageWriter.h"
#include "runtime/Exception.h"
#include "runtime/FileSystem.h"
#include "runtime/Strings.h"

#include <new>
#include <optional>
#include <ostream>
#include <set>

namespace {

constexpr std::string_view ConvertCommand = "convert";
constexpr std::string_view CrcCommand = "crc";
constexpr std::string_view ExecStartAddress = "exec-start-address";

[[noreturn]] void Refuse(const std::string& message)
{
    throw TUsageError{message};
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

// "-" and "FILE" are read as text, "-@ADDR" and "FILE@ADDR" as binaries at ADDR.
TRecipeInput InputOf(const std::string& operand)
{
    std::string path = operand;
    std::optional<std::uint32_t> binaryAt;
    const std::size_t at = operand.rfind('@');
    if (at != std::string::npos && at > 0) {
        if (const std::optional<std::uint32_t> address = ParseAddress(operand.substr(at + 1))) {
            path = operand.substr(0, at);
            binaryAt = address;
        }
    }
    return {path, path == StandardStream, binaryAt};
}

// An input as messages name it, before Shown.
std::string NameOf(const TRecipeInput& input)
{
    return input.Standard ? "standard input" : input.Path;
}

// What the command line asks of convert or crc: the recipe, with what the write and the messages
// need beside it.
struct TImageRequest {
    std::string Command;
    std::vector<std::string> Operands;
    TImageRecipe Recipe;
    std::optional<std::string> Output;
    std::optional<std::string> To;
    std::string OffsetGiven;
    // Each placed value as given, "--crc CRC-32@0x7FFC", in the recipe's order.
    std::vector<std::string> ValuesGiven;
    std::optional<std::string> SRecordType;
    std::optional<std::string> Header;
    bool Count = false;
    std::optional<std::uint32_t> BinaryFrom;
    std::optional<std::string> RecordSize;
    bool Force = false;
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

// MODEL@ADDR or MODEL@ADDR:FIRST-LAST.
TPlacedValue ValueOf(const std::string& option, const std::string& text)
{
    const bool crc = option == "--crc";
    const std::string form =
        std::string(crc ? "MODEL" : "sum8|sum16|sum32[-neg]") + "@ADDR or ...@ADDR:" + RangeForm;
    const std::size_t at = text.find('@');
    if (at == std::string::npos)
        Refuse(option + " takes " + form + ", not '" + text + "'");
    TPlacedValue placed{crc ? TPlacedValue::TKind::Crc : TPlacedValue::TKind::Sum,
                        text.substr(0, at), 0, std::nullopt};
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
        value = MakeValue(placed);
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

// Takes one option given to convert or crc into request.
void Apply(TImageRequest& request, const TArgument& argument)
{
    const std::string name(argument.Option->Name);
    const std::string& value = argument.Values.empty() ? std::string() : argument.Values.front();
    request.Given.insert(name);
    switch (argument.Option->Id) {
    case TOptionId::Output:
        request.Output = value;
        break;
    case TOptionId::To:
        request.To = value;
        break;
    case TOptionId::Overlap:
        request.Recipe.Overlap = OverlapOf(value);
        break;
    case TOptionId::Start:
        request.Recipe.Start = AddressOption(name, value);
        break;
    case TOptionId::NoStart:
        request.Recipe.DropStart = true;
        break;
    case TOptionId::Offset:
        request.Recipe.Offset = OffsetOf(value);
        request.OffsetGiven = value;
        break;
    case TOptionId::Crop:
        request.Recipe.Crops.push_back(RangeOption(name, value));
        break;
    case TOptionId::Exclude:
        request.Recipe.Excludes.push_back(RangeOption(name, value));
        break;
    case TOptionId::Fill:
        request.Recipe.Fills.push_back(FillOf(value));
        break;
    case TOptionId::PadTo: {
        const std::optional<std::uint64_t> end = ParseUnsigned(value);
        if (!end || *end > AddressSpaceEnd)
            Refuse("--pad-to takes an address from 0 to 0x100000000 (decimal or 0x hex), not '" +
                   value + "'");
        request.Recipe.PadTo = end;
        break;
    }
    case TOptionId::Crc:
    case TOptionId::Checksum:
        request.Recipe.Values.push_back(ValueOf(name, value));
        request.ValuesGiven.push_back(name + " " + value);
        break;
    case TOptionId::Endian:
        if (value != "little" && value != "big")
            Refuse("--endian takes little or big, not '" + value + "'");
        request.Recipe.BigEndian = value == "big";
        break;
    case TOptionId::SRecordType:
        request.SRecordType = value;
        break;
    case TOptionId::Header:
        if (value.size() > MaxHeaderSize)
            Refuse("--header takes a text of at most " + std::to_string(MaxHeaderSize) +
                   " bytes, not " + std::to_string(value.size()));
        request.Header = value;
        break;
    case TOptionId::Count:
        request.Count = true;
        break;
    case TOptionId::BinaryFrom:
        request.BinaryFrom = AddressOption(name, value);
        break;
    case TOptionId::BinaryAt: {
        const std::uint32_t address = AddressOption(name, value);
        const std::string& path = argument.Values[1];
        request.Recipe.Inputs.push_back({path, path == StandardStream, address});
        break;
    }
    case TOptionId::Force:
        request.Force = true;
        break;
    case TOptionId::Strict:
        request.Recipe.Strict = true;
        break;
    case TOptionId::RecordSize:
        request.RecordSize = value;
        break;
    case TOptionId::Disable:
        if (value != ExecStartAddress)
            Refuse("--disable takes exec-start-address only, not '" + value + "'");
        request.DisableStart = true;
        break;
    case TOptionId::Json:
    case TOptionId::Help:
    case TOptionId::Version:
        break;
    }
}

// The request of convert or crc, its arguments taken in their order: the operands keep theirs,
// and so do the inputs given with --binary-at among them.
TImageRequest RequestOf(const TCommandLine& line)
{
    TImageRequest request;
    request.Command = line.Command->Id == ForConvert ? ConvertCommand : CrcCommand;
    for (const TArgument& argument : line.Arguments) {
        if (argument.Option) {
            Apply(request, argument);
        } else if (request.Command == ConvertCommand) {
            if (argument.Text.empty())
                Refuse("a file name must not be empty");
            request.Recipe.Inputs.push_back(InputOf(argument.Text));
        } else {
            request.Operands.push_back(argument.Text);
        }
    }
    if (request.Command == CrcCommand) {
        const std::vector<TFill>& fills = request.Recipe.Fills;
        if (fills.size() > 1 || (fills.size() == 1 && fills[0].Range))
            Refuse("--fill for crc takes one BYTE, from 0 to 0xFF, and no range");
    }
    return request;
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
    if (!request.Recipe.Fills.empty())
        options.GapFill = request.Recipe.PadByte();
    return options;
}

void CheckConvert(const TImageRequest& request)
{
    if (request.Recipe.Inputs.empty())
        Refuse("missing INPUT");
    if (!request.Output)
        Refuse("missing -o OUTPUT");
    if (request.Output->empty())
        Refuse("a file name must not be empty");
    std::size_t standard = 0;
    for (const TRecipeInput& input : request.Recipe.Inputs)
        standard += input.Standard ? 1 : 0;
    if (standard > 1)
        Refuse("only one INPUT can be standard input");
    if (request.Recipe.Start && request.Recipe.DropStart)
        Refuse("--start and --no-start cannot go together");
}

// Tells of the inputs as the recipe loads them: the lines each read past, as warnings in input
// order, and which input is being read, for a reader's failure.
class TLoadReport : public TRecipeListener {
public:
    TLoadReport(const TImageRecipe& recipe, std::ostream& err) : Recipe(recipe), Err(err) {}

    void Loading(std::size_t input) override { Reading = input; }
    void Loaded(std::size_t input, const TSkippedLines& skipped) override
    {
        Reading.reset();
        WriteSkippedLineWarnings(Err, NameOf(Recipe.Inputs[input]), skipped);
    }

    // The message of the exception being handled when it is an input's failure to load; none for
    // any other. Only for a catch block's body.
    std::optional<std::string> LoadFailure() const
    {
        try {
            throw;
        } catch (const EInputError& error) {
            const std::string name = NameOf(Recipe.Inputs[error.Input]);
            if (error.ReadPast)
                return DescribeSkippedLine(name, *error.ReadPast);
            return Shown(name) + ": " + error.Message;
        } catch (const EConvertError& error) {
            if (Reading)
                return PlaceOf(error) + error.Message;
        } catch (const std::bad_alloc&) {
            if (Reading)
                return "Not enough memory to load \"" + Shown(NameOf(Recipe.Inputs[*Reading])) +
                       "\"";
        } catch (const std::exception& error) {
            if (Reading)
                return std::string(error.what());
        }
        return std::nullopt;
    }

private:
    const TImageRecipe& Recipe;
    std::ostream& Err;
    std::optional<std::size_t> Reading;
};

std::string ByteText(std::uint8_t byte)
{
    std::string text = "0x";
    return text.append(IntToHex(byte, 2));
}

std::string ConflictMessage(const EOverlapConflict& conflict, const TImageRequest& request)
{
    const std::string older = Shown(NameOf(request.Recipe.Inputs[conflict.OlderSource]));
    const std::string newer = Shown(NameOf(request.Recipe.Inputs[conflict.NewerSource]));
    const std::string bytes = " (" + older + " has " + ByteText(conflict.OlderByte) + ", " + newer +
                              " has " + ByteText(conflict.NewerByte) + ")";
    if (request.Recipe.Overlap == TOverlapPolicy::Identical)
        return older + " and " + newer + " differ at " + Hex8(conflict.Address) + bytes;
    return older + " and " + newer + " overlap at " + Hex8(conflict.Address) + bytes +
           ": choose --overlap identical, first or last";
}

// "--crc CRC-32@0x7FFC: 0x00000010 in 0x00000000-0x00007FFB holds no byte: fill the gaps first
// (--fill)".
std::string PlacedValueFailure(const TImageRequest& request, const ESpanError& error)
{
    const std::string given = request.ValuesGiven[error.Value] + ": " + error.Message;
    switch (error.Fault) {
    case ESpanError::TFault::NothingBelow:
        return given + ": give a range";
    case ESpanError::TFault::Gap:
        return given + ": fill the gaps first (--fill)";
    case ESpanError::TFault::PartWord:
        break;
    }
    return given;
}

// Reports the exception being handled by convert as one line on err and answers ExitFailed. Only
// for a catch block's body.
int FailConvert(const TImageRequest& request, const TLoadReport& report, std::ostream& err)
{
    if (const std::optional<std::string> failure = report.LoadFailure())
        return Fail(err, *failure);
    const std::string& outputPath = *request.Output;
    try {
        throw;
    } catch (const EOverlapConflict& conflict) {
        return Fail(err, ConflictMessage(conflict, request));
    } catch (const EOffsetError& error) {
        return Fail(err, "--offset " + request.OffsetGiven + ": " + error.Message);
    } catch (const ESpanError& error) {
        return Fail(err, PlacedValueFailure(request, error));
    } catch (const std::exception&) {
        return FailOnWriting(err, outputPath,
                             "Not enough memory to convert to \"" + Shown(outputPath) + "\"");
    }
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
    TRecipeInputs inputs;
    TLoadReport report(request.Recipe, err);
    try {
        const TImage image = MakeImage(request.Recipe, inputs, report);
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
    } catch (...) {
        return FailConvert(request, report, err);
    }
    return ExitDone;
}

// Reports the exception being handled by crc as one line on err and answers ExitFailed. Only for
// a catch block's body.
int FailCrc(const std::string& name, const TLoadReport& report, std::ostream& err)
{
    if (const std::optional<std::string> failure = report.LoadFailure())
        return Fail(err, *failure);
    try {
        throw;
    } catch (const ESpanError& error) {
        if (error.Fault == ESpanError::TFault::Gap)
            return Fail(err,
                        Shown(name) + ": " + error.Message + ": fill the gaps with --fill BYTE");
        return Fail(err, Shown(name) + ": " + error.Message);
    } catch (const std::exception& error) {
        return Fail(err, error.what());
    }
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
    TImageRecipe recipe = request.Recipe;
    recipe.Inputs = {InputOf(request.Operands[1])};
    if (!recipe.Fills.empty())
        recipe.Fills.front().Range = range;
    const std::string name = NameOf(recipe.Inputs.front());
    TRecipeInputs inputs;
    TLoadReport report(recipe, err);
    try {
        const TImage image = MakeImage(recipe, inputs, report);
        if (!range && image.Empty())
            return Fail(err, Shown(name) + ": holds no data");
        const std::uint64_t first = range ? range->First : image.Lowest();
        const std::uint64_t end = range ? std::uint64_t{range->Last} + 1 : image.End();
        ComputeOver(image, first, end, *crc);
    } catch (...) {
        return FailCrc(name, report, err);
    }
    out << "0x" << IntToHex(crc->Value(), crc->Width / 4) << '\n';
    return FinishOutput(out, err, ExitDone);
}

} // namespace

int RunImageCommand(const TCommandLine& line, std::ostream& out, std::ostream& err)
{
    const TImageRequest request = RequestOf(line);
    if (request.Command == CrcCommand)
        return RunCrc(request, out, err);
    return RunConvert(request, err);
}
