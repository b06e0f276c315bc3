// The options of ombrelune-cli as one table, from which the parsing, the checks and the help of
// every command come: one rule for a value ("--name VALUE" or "--name=VALUE"), for repeats and for
// which commands take an option.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The commands, as bits of a set.
enum TCommandSet : unsigned {
    ForHex2SRec = 1U << 0,
    ForSRec2Hex = 1U << 1,
    ForInfo = 1U << 2,
    ForCompare = 1U << 3,
    ForConvert = 1U << 4,
    ForCrc = 1U << 5,
    ForAny = (1U << 6) - 1,
};

struct TCommandEntry {
    std::string_view Name;
    TCommandSet Id;
};

// Every command, in the order messages name them.
std::span<const TCommandEntry> CommandTable();

enum class TOptionId {
    Output,
    To,
    BinaryAt,
    Overlap,
    Start,
    NoStart,
    Offset,
    Crop,
    Exclude,
    Fill,
    PadTo,
    Crc,
    Checksum,
    Endian,
    SRecordType,
    Header,
    Count,
    BinaryFrom,
    Force,
    Strict,
    RecordSize,
    Disable,
    Json,
    Help,
    Version,
};

// Where the help lists an option.
enum class TOptionSection { Convert, General };

// One option: its names, the value it takes (none for a flag; --binary-at takes two), the commands
// that take it, whether it may be given more than once, and its help with examples of its use.
struct TOptionEntry {
    TOptionId Id;
    std::string_view Name;  // the long name, or the only one ("-o")
    std::string_view Short; // "-f", or empty
    std::string_view Value; // the value's name in the help, empty for a flag
    int ValueCount = 0;
    unsigned Commands = 0;
    bool Repeatable = false;
    TOptionSection Section = TOptionSection::General;
    std::string_view Shown = {};    // how the help shows it, when not from the names and the value
    std::string_view Help = {};     // lines
    std::string_view Examples = {}; // lines, each a whole command
};

std::span<const TOptionEntry> OptionTable();

// One argument after the command word: an operand, or an option with its values.
struct TArgument {
    const TOptionEntry* Option = nullptr; // null for an operand
    std::string Text;                     // the operand, or the option's name as given
    std::vector<std::string> Values;
};

// The arguments, checked against the table.
struct TCommandLine {
    bool Help = false;
    bool Version = false;
    const TCommandEntry* Command = nullptr;
    // The arguments but the command word, in their order.
    std::vector<TArgument> Arguments;

    std::vector<std::string> Operands() const;
    bool Has(TOptionId id) const;
};

// Reads the arguments against the table. Options may stand anywhere; "--" ends them; "-" and
// "-@..." are operands. -h, --help and --version win over every other argument and error. Raises
// TUsageError for an option that is unknown, takes no value but is given one, lacks its value, is
// not for the command, or is given twice when it may not be; for a missing or unknown command.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The help: the commands, then every option of the table with its help and examples.
std::string UsageText();
