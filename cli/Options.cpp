/*
 * Turns the program's arguments into a checked TCommandLine and writes the help, both from the
 * same two tables. ParseCommandLine has Tokenize split the arguments into operands and options
 * with their values, takes the first operand as the command, and then has CheckOptions hold the
 * options against that command. What is wrong leaves as a TUsageError, unless help or the version
 * was asked for. A new row in Options is thereby recognized, checked and listed in the help, but
 * the synopsis and the texts around the option list are written by hand and must be kept in step.
 */
#include "cli/Options.h"

#include "cli/Messages.h"

#include <algorithm>
#include <optional>

namespace {

// The order here is the order in which messages list the commands. Each Id is tested with &
// against an option's Commands, so each command needs a bit of its own.
constexpr TCommandEntry Commands[] = {
    {"hex2srec", ForHex2SRec}, {"srec2hex", ForSRec2Hex}, {"info", ForInfo},
    {"compare", ForCompare},   {"convert", ForConvert},   {"crc", ForCrc},
};

// Rows appear in the help in this order within their section. ValueCount decides how many
// arguments Tokenize takes, while Value is just the wording of the help. Options without a value
// are marked Repeatable, since giving a switch twice asks for nothing new. Help and Examples
// separate their lines with a line feed and end without one. The initializers must follow the
// order in which TOptionEntry declares its fields, or the table does not compile.
constexpr TOptionEntry Options[] = {
    {.Id = TOptionId::Output,
     .Name = "-o",
     .Short = "",
     .Value = "OUTPUT",
     .ValueCount = 1,
     .Commands = ForConvert,
     .Repeatable = false,
     .Section = TOptionSection::Convert,
     .Help = "the output file; - writes standard output",
     .Examples = "ombrelune-cli convert fw.hex -o - --to srec"},
    {.Id = TOptionId::To,
     .Name = "--to",
     .Short = "",
     .Value = "FORMAT",
     .ValueCount = 1,
     .Commands = ForConvert,
     .Repeatable = false,
     .Section = TOptionSection::Convert,
     .Help = "hex, srec or bin; else told from OUTPUT's extension (.hex .ihex\n"
             ".ihx; .s19 .s28 .s37 .srec .mot .s; .bin)",
     .Examples = "ombrelune-cli convert fw.hex --to bin -o fw.img"},
    {.Id = TOptionId::BinaryAt,
     .Name = "--binary-at",
     .Short = "",
     .Value = "ADDR FILE",
     .ValueCount = 2,
     .Commands = ForConvert,
     .Repeatable = true,
     .Section = TOptionSection::Convert,
     .Help = "the raw binary FILE loaded at ADDR, as FILE@ADDR (-@ADDR reads\n"
             "standard input as a binary)",
     .Examples = "ombrelune-cli convert --binary-at 0x08000000 fw.bin -o fw.hex"},
    {.Id = TOptionId::Overlap,
     .Name = "--overlap",
     .Short = "",
     .Value = "POLICY",
     .ValueCount = 1,
     .Commands = ForConvert,
     .Repeatable = false,
     .Section = TOptionSection::Convert,
     .Help = "where inputs overlap: error (the default), identical (allowed\n"
             "where the bytes agree), first or last (that input's bytes win)",
     .Examples = "ombrelune-cli convert --overlap last boot.hex app.hex -o fw.hex"},
    {.Id = TOptionId::Start,
     .Name = "--start",
     .Short = "",
     .Value = "ADDR",
     .ValueCount = 1,
     .Commands = ForConvert,
     .Repeatable = false,
     .Section = TOptionSection::Convert,
     .Help = "the output's start address (else the last input's that has one)",
     .Examples = "ombrelune-cli convert fw.hex --start 0x080001C1 -o fw.s19"},
    {.Id = TOptionId::NoStart,
     .Name = "--no-start",
     .Short = "",
     .Value = "",
     .ValueCount = 0,
     .Commands = ForConvert,
     .Repeatable = true,
     .Section = TOptionSection::Convert,
     .Help = "write no start address",
     .Examples = "ombrelune-cli convert fw.hex --no-start -o fw.s19"},
    {.Id = TOptionId::Offset,
     .Name = "--offset",
     .Short = "",
     .Value = "N",
     .ValueCount = 1,
     .Commands = ForConvert,
     .Repeatable = false,
     .Section = TOptionSection::Convert,
     .Help = "move every byte and the start address by N (e.g. -0x08000000)",
     .Examples = "ombrelune-cli convert fw.hex --offset -0x08000000 -o fw0.hex"},
    {.Id = TOptionId::Crop,
     .Name = "--crop",
     .Short = "",
     .Value = "FIRST-LAST",
     .ValueCount = 1,
     .Commands = ForConvert,
     .Repeatable = true,
     .Section = TOptionSection::Convert,
     .Help = "keep only these addresses (repeatable: their union)",
     .Examples = "ombrelune-cli convert fw.hex --crop 0x08000000-0x0801FFFF -o a.hex"},
    {.Id = TOptionId::Exclude,
     .Name = "--exclude",
     .Short = "",
     .Value = "FIRST-LAST",
     .ValueCount = 1,
     .Commands = ForConvert,
     .Repeatable = true,
     .Section = TOptionSection::Convert,
     .Help = "drop these addresses (repeatable)",
     .Examples = "ombrelune-cli convert fw.hex --exclude 0x0800F800-0x0800FFFF -o a.hex"},
    {.Id = TOptionId::Fill,
     .Name = "--fill",
     .Short = "",
     .Value = "BYTE[:FIRST-LAST]",
     .ValueCount = 1,
     .Commands = ForConvert | ForCrc,
     .Repeatable = true,
     .Section = TOptionSection::Convert,
     .Help = "give BYTE to the empty addresses inside the image's span, or\n"
             "inside FIRST-LAST; also the byte of --pad-to and of a binary's\n"
             "gaps (0xFF by default)",
     .Examples = "ombrelune-cli convert fw.hex --fill 0xFF:0x08000000-0x0801FFFF -o a.hex"},
    {.Id = TOptionId::PadTo,
     .Name = "--pad-to",
     .Short = "",
     .Value = "ADDR",
     .ValueCount = 1,
     .Commands = ForConvert,
     .Repeatable = false,
     .Section = TOptionSection::Convert,
     .Help = "extend the image with the fill byte up to ADDR, not included",
     .Examples = "ombrelune-cli convert fw.hex --pad-to 0x08020000 -o fw.bin"},
    {.Id = TOptionId::Crc,
     .Name = "--crc",
     .Short = "",
     .Value = "MODEL@ADDR[:FIRST-LAST]",
     .ValueCount = 1,
     .Commands = ForConvert,
     .Repeatable = true,
     .Section = TOptionSection::Convert,
     .Help = "write the CRC of FIRST-LAST (default: the lowest address up to\n"
             "ADDR-1, without gaps) at ADDR. MODEL: a CRC RevEng catalogue name\n"
             "(CRC-32, CRC-32/MPEG-2, CRC-32C, CRC-16/MODBUS, CRC-16/XMODEM,\n"
             "CRC-16/IBM-3740, CRC-16/KERMIT, CRC-8/SMBUS and more), STM32 (the\n"
             "STM32 CRC unit over little-endian words), or width=32,poly=...,\n"
             "init=...,refin=true,refout=true,xorout=...[,check=...]",
     .Examples = "ombrelune-cli convert fw.hex --fill 0xFF --crc CRC-32@0x7FFC -o a.hex"},
    {.Id = TOptionId::Checksum,
     .Name = "--checksum",
     .Short = "",
     .Value = "SUM@ADDR[:FIRST-LAST]",
     .ValueCount = 1,
     .Commands = ForConvert,
     .Repeatable = true,
     .Section = TOptionSection::Convert,
     .Help = "write a sum of bytes: sum8, sum16 or sum32, -neg for its two's\n"
             "complement",
     .Examples = "ombrelune-cli convert fw.hex --checksum sum16-neg@0x7FFE -o a.hex"},
    {.Id = TOptionId::Endian,
     .Name = "--endian",
     .Short = "",
     .Value = "ORDER",
     .ValueCount = 1,
     .Commands = ForConvert,
     .Repeatable = false,
     .Section = TOptionSection::Convert,
     .Help = "little (the default) or big: the byte order of CRCs and sums",
     .Examples = "ombrelune-cli convert fw.hex --endian big --crc CRC-16@0x7FFE -o a.hex"},
    {.Id = TOptionId::SRecordType,
     .Name = "--srec-type",
     .Short = "",
     .Value = "TYPE",
     .ValueCount = 1,
     .Commands = ForConvert,
     .Repeatable = false,
     .Section = TOptionSection::Convert,
     .Help = "S-record data records: 1, 2, 3 (the default) or auto (the smallest\n"
             "that holds every address), ended by S9, S8 or S7",
     .Examples = "ombrelune-cli convert fw.hex --srec-type auto -o fw.s19"},
    {.Id = TOptionId::Header,
     .Name = "--header",
     .Short = "",
     .Value = "TEXT",
     .ValueCount = 1,
     .Commands = ForConvert,
     .Repeatable = false,
     .Section = TOptionSection::Convert,
     .Help = "an S0 header record holding TEXT",
     .Examples = "ombrelune-cli convert fw.hex --header fw.s19 -o fw.s19"},
    {.Id = TOptionId::Count,
     .Name = "--count",
     .Short = "",
     .Value = "",
     .ValueCount = 0,
     .Commands = ForConvert,
     .Repeatable = true,
     .Section = TOptionSection::Convert,
     .Help = "an S5 count record (S6 past 65535 records)",
     .Examples = "ombrelune-cli convert fw.hex --count -o fw.s19"},
    {.Id = TOptionId::BinaryFrom,
     .Name = "--binary-from",
     .Short = "",
     .Value = "ADDR",
     .ValueCount = 1,
     .Commands = ForConvert,
     .Repeatable = false,
     .Section = TOptionSection::Convert,
     .Help = "a binary starts at ADDR (default: the lowest address)",
     .Examples = "ombrelune-cli convert fw.hex --binary-from 0x08000000 -o fw.bin"},
    {.Id = TOptionId::Force,
     .Name = "--force",
     .Short = "-f",
     .Value = "",
     .ValueCount = 0,
     .Commands = ForHex2SRec | ForSRec2Hex | ForConvert,
     .Repeatable = true,
     .Section = TOptionSection::General,
     .Help = "replace OUTPUT if it exists (hex2srec, srec2hex, convert)",
     .Examples = "ombrelune-cli -f hex2srec fw.hex fw.s19"},
    {.Id = TOptionId::Strict,
     .Name = "--strict",
     .Short = "",
     .Value = "",
     .ValueCount = 0,
     .Commands = ForAny,
     .Repeatable = true,
     .Section = TOptionSection::General,
     .Help = "fail, writing nothing, when a line of an input file is read past",
     .Examples = "ombrelune-cli --strict hex2srec fw.hex fw.s19\n"
                 "ombrelune-cli --strict compare fw.hex fw.s19"},
    {.Id = TOptionId::RecordSize,
     .Name = "--record-size",
     .Short = "",
     .Value = "N",
     .ValueCount = 1,
     .Commands = ForHex2SRec | ForSRec2Hex | ForConvert,
     .Repeatable = false,
     .Section = TOptionSection::General,
     .Help = "data bytes per written record, default 128: 1 to 250 for\n"
             "hex2srec, 1 to 255 for srec2hex and Intel HEX, 250 to 252 for\n"
             "S3 to S1. Many bootloaders accept no more than 16 or 32.",
     .Examples = "ombrelune-cli --record-size 16 srec2hex fw.s19 fw.hex"},
    {.Id = TOptionId::Disable,
     .Name = "--disable",
     .Short = "",
     .Value = "FEATURE",
     .ValueCount = 1,
     .Commands = ForHex2SRec | ForSRec2Hex | ForCompare | ForConvert,
     .Repeatable = false,
     .Section = TOptionSection::General,
     .Shown = "--disable=exec-start-address",
     .Help = "write no start address: no S7 termination record, no 05 record\n"
             "(srec_cat's name for them), as Ombrelune wrote before;\n"
             "compare: leave the start addresses out of the comparison",
     .Examples = "ombrelune-cli --disable=exec-start-address hex2srec fw.hex fw.s19\n"
                 "ombrelune-cli compare --disable=exec-start-address a.hex b.s19"},
    {.Id = TOptionId::Json,
     .Name = "--json",
     .Short = "",
     .Value = "",
     .ValueCount = 0,
     .Commands = ForInfo,
     .Repeatable = true,
     .Section = TOptionSection::General,
     .Help = "info: the same facts as one JSON object",
     .Examples = "ombrelune-cli info --json fw.hex"},
    {.Id = TOptionId::Help,
     .Name = "--help",
     .Short = "-h",
     .Value = "",
     .ValueCount = 0,
     .Commands = ForAny,
     .Repeatable = true,
     .Section = TOptionSection::General,
     .Help = "show this help and exit",
     .Examples = "ombrelune-cli --help"},
    {.Id = TOptionId::Version,
     .Name = "--version",
     .Short = "",
     .Value = "",
     .ValueCount = 0,
     .Commands = ForAny,
     .Repeatable = true,
     .Section = TOptionSection::General,
     .Help = "show the version and exit",
     .Examples = "ombrelune-cli --version"},
};

// The help before the options: the synopsis and the commands.
constexpr std::string_view UsageCommands =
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
    "\n";

// What the help says after the options about the arguments that are no options.
constexpr std::string_view UsageOperands =
    "  --                     end of the options, for file names that start with '-'\n"
    "                           ombrelune-cli hex2srec -- -fw.hex fw.s19\n"
    "  -                      as INPUT, FILE, A or B: read standard input; as OUTPUT: write\n"
    "                         standard output\n"
    "                           ombrelune-cli hex2srec - - < fw.hex > fw.s19\n"
    "                           ombrelune-cli compare - fw.s19 < fw.hex\n"
    "\n";

// Appended as it stands, with its own line breaks. It spells out the exit statuses, so a change to
// TExitCode or to what compare answers has to be made here too.
constexpr std::string_view UsageClosing =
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

// The column of an option's help, and of its examples.
constexpr std::size_t HelpColumn = 25;
// Two columns past the help, so that examples stand indented below it. The hand-written texts
// above are spaced for the same two columns, so changing either constant means spacing them again.
constexpr std::size_t ExampleColumn = 27;

// Writes each line of text on its own line at column.
void AppendLines(std::string& usage, std::string_view text, std::size_t column)
{
    // An empty text writes nothing, and "a\nb" writes two lines. A line feed at the very end would
    // add no empty line, because nothing is left after it.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // On the last line end is npos, and substr then takes all that remains.
        usage.append(column, ' ').append(text.substr(0, end)).append("\n");
        // npos needs its own case: npos + 1 wraps round to 0, which would give the same text again
        // and keep the loop from ending.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
}

// Gives the left column of the help: "-f, --force" for an option with a short form, "--to FORMAT"
// for one with a value. A row's Shown replaces all of this, as for --disable, whose one documented
// feature is spelled out instead of the word FEATURE.
std::string ShownName(const TOptionEntry& option)
{
    if (!option.Shown.empty())
        return std::string(option.Shown);
    std::string shown;
    if (!option.Short.empty())
        shown.append(option.Short).append(", ");
    shown.append(option.Name);
    if (!option.Value.empty())
        shown.append(" ").append(option.Value);
    return shown;
}

// "  --name VALUE           help", the help on the same line when the name leaves room for it.
void AppendOption(std::string& usage, const TOptionEntry& option)
{
    const std::string shown = "  " + ShownName(option);
    std::string_view help = option.Help;
    // At least two spaces must part the name from its help. "  --binary-at ADDR FILE" is 23
    // characters wide and just fits before column 25; "  --fill BYTE[:FIRST-LAST]" has 26 and gets
    // a line of its own. The test also keeps the unsigned subtraction below from wrapping.
    if (shown.size() + 2 <= HelpColumn) {
        const std::size_t end = help.find('\n');
        usage.append(shown).append(HelpColumn - shown.size(), ' ').append(help.substr(0, end));
        usage.append("\n");
        // Drops the help line that was just written, so that AppendLines goes on with the second
        // one, or writes nothing when there was one line.
        help = end == std::string_view::npos ? std::string_view{} : help.substr(end + 1);
    } else {
        usage.append(shown).append("\n");
    }
    AppendLines(usage, help, HelpColumn);
    AppendLines(usage, option.Examples, ExampleColumn);
}

// Goes through the whole table for each section, so the rows of a section need not stand together.
void AppendSection(std::string& usage, TOptionSection section)
{
    for (const TOptionEntry& option : Options) {
        if (option.Section == section)
            AppendOption(usage, option);
    }
}

// Answers the row itself, which lives as long as the program, so a TArgument can keep the pointer;
// null when no row matches. Names must match whole: neither "--rec" nor a bundle such as "-fh" is
// found. An empty Short means that there is no short form and is not compared.
const TOptionEntry* OptionNamed(std::string_view name)
{
    for (const TOptionEntry& option : Options) {
        if (option.Name == name || (!option.Short.empty() && option.Short == name))
            return &option;
    }
    return nullptr;
}

// Compares the whole name, letter case included; answers null for an unknown one, which
// ParseCommandLine turns into a usage error.
const TCommandEntry* CommandNamed(std::string_view name)
{
    for (const TCommandEntry& command : Commands) {
        if (command.Name == name)
            return &command;
    }
    return nullptr;
}

// "hex2srec, srec2hex and convert", joined with "or" instead when asked.
std::string CommandList(unsigned commands, const char* last)
{
    // Collects the names first, because the separator before the last one differs and the mask
    // alone does not tell which one is last.
    std::vector<std::string_view> names;
    for (const TCommandEntry& command : Commands) {
        if (commands & command.Id)
            names.push_back(command.Name);
    }
    std::string list;
    for (std::size_t k = 0; k < names.size(); ++k) {
        // The first name gets no separator, the last one the word, those between a comma. One
        // command thus stands alone, and the mask of --fill gives "convert and crc" without a
        // comma.
        if (k > 0)
            list += k + 1 == names.size() ? std::string(" ") + last + " " : ", ";
        list += names[k];
    }
    return list;
}

// An empty argument and "-" are operands by their length, which is tested first so that
// argument[1] exists. "-@0x8000" is one as well: standard input as a binary loaded at that
// address. "--" is not an operand, so Tokenize gets to see it as the end of the options.
bool IsOperand(const std::string& argument)
{
    return argument.size() < 2 || argument[0] != '-' || argument[1] == '@';
}

// The arguments as operands and options with their values. Help and a version are noted; the
// first error is kept, not raised, so that they win over it.
struct TTokens {
    // Operands and options stay mixed in the order given, which matters where the order of
    // repeated options counts, as with --crc and --checksum.
    std::vector<TArgument> Arguments;
    bool Help = false;
    bool Version = false;
    std::optional<std::string> FirstError;
};

// Reads the arguments once from left to right. It knows nothing of commands: whether an option
// suits the command, or is given too often, is left to CheckOptions, since the command may come
// after the option.
TTokens Tokenize(const std::vector<std::string>& arguments)
{
    TTokens tokens;
    // Later errors are dropped, so the user is told of the leftmost one.
    const auto refuse = [&](std::string message) {
        if (!tokens.FirstError)
            tokens.FirstError = std::move(message);
    };
    bool optionsEnded = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        // The reference stays on the option itself while index moves on over its values below.
        const std::string& argument = arguments[index];
        // After "--" everything is an operand, even "--help" or a second "--".
        if (optionsEnded || IsOperand(argument)) {
            tokens.Arguments.push_back({nullptr, argument, {}});
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = argument;
        std::vector<std::string> values;
        const std::size_t equals = argument.find('=');
        // Splits at the first '=' alone, so "--crc=width=32,poly=..." keeps "width=32,poly=..." as
        // its value. "--header=" gives an empty value, which counts as given. Short names are not
        // split: "-o=fw.hex" is looked up whole and refused as unknown.
        if (argument.starts_with("--") && equals != std::string::npos) {
            name = argument.substr(0, equals);
            values.push_back(argument.substr(equals + 1));
        }
        const TOptionEntry* option = OptionNamed(name);
        if (!option) {
            // Reading goes on so that a later --help can still win. What was meant as the unknown
            // option's value may then be taken for an operand, which does no harm, since the kept
            // error stops ParseCommandLine before it looks at operands.
            refuse("unknown option '" + argument + "'");
            continue;
        }
        if (option->ValueCount == 0 && !values.empty()) {
            refuse("option '" + name + "' takes no value");
            continue;
        }
        // Takes the next arguments whatever they look like, so that "--offset -0x08000000" works;
        // for the same reason "--header --help" sets the text "--help" and shows no help. A value
        // after '=' counts as the first: "--binary-at=0x8000 fw.bin" takes just the file from the
        // next argument.
        while (static_cast<int>(values.size()) < option->ValueCount && index + 1 < arguments.size())
            values.push_back(arguments[++index]);
        if (static_cast<int>(values.size()) < option->ValueCount) {
            // The two wordings cover the counts 1 and 2 that the table uses; an option with
            // another count would need its own.
            refuse("option '" + name +
                   (option->ValueCount == 1 ? "' needs a value" : "' needs an address and a file"));
            // Values fall short just when the arguments have run out, so there is nothing left to
            // read.
            break;
        }
        // Noted once the option has passed the checks above, so "--help=1" is an error and not a
        // request for help.
        tokens.Help = tokens.Help || option->Id == TOptionId::Help;
        tokens.Version = tokens.Version || option->Id == TOptionId::Version;
        // Keeps the name as typed, without '=' and value, so that messages can repeat the user's
        // own spelling.
        tokens.Arguments.push_back({option, name, std::move(values)});
    }
    return tokens;
}

// Each option must be for the command, and given once unless it may be repeated.
void CheckOptions(const TCommandLine& line)
{
    std::vector<TOptionId> given;
    for (const TArgument& argument : line.Arguments) {
        if (!argument.Option)
            continue;
        const TOptionEntry& option = *argument.Option;
        // Relies on line.Command being set. "compare --record-size 16 a b" fails here with "option
        // '--record-size' is for hex2srec, srec2hex and convert only". The message names the
        // option by its long name even when the short one was typed.
        if (!(option.Commands & line.Command->Id))
            throw TUsageError{"option '" + std::string(option.Name) + "' is for " +
                              CommandList(option.Commands, "and") + " only"};
        // Compares Ids rather than spellings, so a short and a long form count as the same option.
        // "-o a.hex -o b.hex" is refused, while a repeated --crop passes.
        if (!option.Repeatable && std::find(given.begin(), given.end(), option.Id) != given.end())
            throw TUsageError{"option '" + argument.Text + "' is given more than once"};
        given.push_back(option.Id);
    }
}

} // namespace

// The span looks into a constant table of static storage, so it may be kept for the whole run.
std::span<const TCommandEntry> CommandTable()
{
    return Commands;
}

std::span<const TOptionEntry> OptionTable()
{
    return Options;
}

// The command's name is not among them, as ParseCommandLine has removed it, nor are the values of
// options: "convert a.hex -o out.hex b.hex" gives a.hex and b.hex, in that order.
std::vector<std::string> TCommandLine::Operands() const
{
    std::vector<std::string> operands;
    for (const TArgument& argument : Arguments) {
        if (!argument.Option)
            operands.push_back(argument.Text);
    }
    return operands;
}

// Answers alike for the short and the long form. After a request for help or the version the
// arguments are left empty, so those two are told by the Help and Version members instead.
bool TCommandLine::Has(TOptionId id) const
{
    for (const TArgument& argument : Arguments) {
        if (argument.Option && argument.Option->Id == id)
            return true;
    }
    return false;
}

// The first operand is the command wherever it stands, so "-f hex2srec a b" and "hex2srec -f a b"
// mean the same. Errors come in a fixed order: those of Tokenize, then an unknown or missing
// command, then options that do not suit it.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    TTokens tokens = Tokenize(arguments);
    TCommandLine line;
    // Help wins when both are asked for, and either wins over errors elsewhere on the line.
    // Command is not set on this path, so a caller must look at these two flags before it uses
    // Command.
    if (tokens.Help || tokens.Version) {
        line.Help = tokens.Help;
        line.Version = !tokens.Help;
        return line;
    }
    if (tokens.FirstError)
        throw TUsageError{*tokens.FirstError};
    const std::string names = CommandList(ForAny, "or");
    for (auto argument = tokens.Arguments.begin(); argument != tokens.Arguments.end(); ++argument) {
        if (argument->Option)
            continue;
        line.Command = CommandNamed(argument->Text);
        if (!line.Command)
            throw TUsageError{"unknown command '" + argument->Text + "': use " + names};
        // Erasing invalidates the iterator, so the loop has to end right after it. Without the
        // erasure the command's name would turn up among the Operands.
        tokens.Arguments.erase(argument);
        break;
    }
    // Reached with no arguments at all, or with nothing but options.
    if (!line.Command)
        throw TUsageError{"missing command: " + names};
    // CheckOptions reads both Command and Arguments, so it can run only after this move.
    line.Arguments = std::move(tokens.Arguments);
    CheckOptions(line);
    return line;
}

// Puts the hand-written texts around the two option lists that are made from the table.
std::string UsageText()
{
    std::string usage(UsageCommands);
    usage += "Options of convert:\n";
    AppendSection(usage, TOptionSection::Convert);
    usage += "\nOptions:\n";
    AppendSection(usage, TOptionSection::General);
    // Must come straight after the general options: its lines for "--" and "-" continue that list,
    // and its blank last line parts the list from the closing text.
    usage += UsageOperands;
    usage += UsageClosing;
    return usage;
}
