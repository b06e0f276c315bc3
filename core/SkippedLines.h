// The report of the lines a reader read past (not records, or records it could not use), and of
// what else it found wrong with its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One report: a line read past, with its 1-based number in the file and why, in plain words; or,
// when ReadPast is false, a line whose record was loaded all the same but is not right, or (Line 0)
// something about the whole file.
struct TSkippedLine {
    std::int64_t Line = 0;
    std::string Reason;
    bool ReadPast = true;

    bool operator==(const TSkippedLine&) const = default;
};

// Every report of a load is counted; the first KeptLimit of them are kept with their reasons, the
// rest only counted, so that a file of a million bad lines costs no more memory than one of a
// hundred. A run of lines that share one reason, as the lines after an end-of-file record do, is
// one report.
class TSkippedLines {
public:
    static constexpr std::size_t KeptLimit = 100;

    // Forgets every line: the start of a load.
    void Clear();
    // Counts line number line; keeps it with the reason describe() gives while fewer than
    // KeptLimit are kept. describe is called only then, so a line that is only counted costs no
    // description.
    template <typename TDescribe> void Add(std::int64_t line, TDescribe&& describe)
    {
        ++Total;
        if (Kept.size() < KeptLimit)
            Kept.push_back({line, describe()});
    }

    // Counts a report about line (0: the whole file) that is not a line read past.
    void AddNote(std::int64_t line, std::string reason);

    // How many reports there are, kept or not.
    std::int64_t Count() const { return Total; }
    bool Empty() const { return Total == 0; }
    // The first reports, in file order (a report about the whole file last): at most KeptLimit.
    const std::vector<TSkippedLine>& KeptLines() const { return Kept; }

private:
    std::int64_t Total = 0;
    std::vector<TSkippedLine> Kept;
};

// True for a line of nothing but blanks and tabs, the empty line included. Readers pass such
// lines over without reporting them.
bool IsBlankLine(std::string_view line);

// The reasons both readers give, in the same words.
namespace SkipReason {

inline constexpr const char* NotARecord = "not a record";
inline constexpr const char* TooShort = "too short";
inline constexpr const char* TooLong = "too long to be a record";
inline constexpr const char* LengthMismatch = "length does not match the byte count";
// column is the 1-based position of the character in its line.
std::string NotAHexDigit(std::size_t column);
// computed: the checksum the record's bytes give; given: the one the record holds.
std::string Checksum(unsigned computed, unsigned given);
std::string UnknownType(std::string_view type);
// The first of count lines after an Intel HEX end-of-file record.
std::string AfterEndOfFile(std::int64_t count);
// A record line that goes on for count characters after its checksum.
std::string AfterChecksum(std::size_t count);
inline constexpr const char* NoEndOfFile = "no end-of-file record: the file may be cut short";
inline constexpr const char* UniversalHex =
    "record types 0A to 0D: the file holds images for several boards (a micro:bit universal "
    "hex); only the records of types 00 to 05 are read";

} // namespace SkipReason
