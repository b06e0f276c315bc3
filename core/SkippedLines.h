// The report of the lines a reader read past: not records, or records it could not use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One line read past: its 1-based number in the file and why, in plain words.
struct TSkippedLine {
    std::int64_t Line = 0;
    std::string Reason;

    bool operator==(const TSkippedLine&) const = default;
};

// Every line a load read past is counted; the first KeptLimit of them are kept with their
// reasons, the rest only counted, so that a file of a million bad lines costs no more memory than
// one of a hundred.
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

    // How many lines were read past, kept or not.
    std::int64_t Count() const { return Total; }
    bool Empty() const { return Total == 0; }
    // The first lines read past, in file order: at most KeptLimit.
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

} // namespace SkipReason
