// A libFuzzer mutator for the record-reading targets: after libFuzzer's own mutation it gives most
// record-like lines a correct checksum (and an S-record its matching count), so that fuzzing gets
// past the checksum and reaches the page assembly and the writers with records of every shape.
// One mutation in four is left as it is, so broken records keep being tried too.
#include <cstddef>
#include <cstdint>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

int DigitValue(std::uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool AllDigits(const std::uint8_t* begin, const std::uint8_t* end)
{
    for (const std::uint8_t* c = begin; c != end; ++c) {
        if (DigitValue(*c) < 0)
            return false;
    }
    return true;
}

unsigned ByteAt(const std::uint8_t* text)
{
    return static_cast<unsigned>(DigitValue(text[0]) * 16 + DigitValue(text[1]));
}

void PutByte(std::uint8_t* text, unsigned value)
{
    static const char digits[] = "0123456789ABCDEF";
    text[0] = static_cast<std::uint8_t>(digits[(value >> 4) & 0xF]);
    text[1] = static_cast<std::uint8_t>(digits[value & 0xF]);
}

// ":" count, offset, type, data, checksum; characters after the checksum stay as they are.
void RepairHexLine(std::uint8_t* line, std::size_t length)
{
    if (length < 11 || line[0] != ':' || !AllDigits(line + 1, line + 11))
        return;
    const unsigned count = ByteAt(line + 1);
    const std::size_t checksumAt = 9 + 2 * static_cast<std::size_t>(count);
    if (checksumAt + 2 > length || !AllDigits(line + 1, line + checksumAt))
        return;
    unsigned sum = 0;
    for (std::size_t at = 1; at < checksumAt; at += 2)
        sum += ByteAt(line + at);
    PutByte(line + checksumAt, (256 - sum % 256) % 256);
}

// "S", type digit, count, address, data, checksum: the count is set to what the length says.
void RepairSRecLine(std::uint8_t* line, std::size_t length)
{
    if (length < 10 || length % 2 != 0 || line[0] != 'S' || line[1] < '1' || line[1] > '9' ||
        !AllDigits(line + 2, line + length))
        return;
    const std::size_t count = (length - 4) / 2;
    if (count > 255)
        return;
    PutByte(line + 2, static_cast<unsigned>(count));
    unsigned sum = 0;
    for (std::size_t at = 2; at + 2 < length; at += 2)
        sum += ByteAt(line + at);
    PutByte(line + length - 2, 255 - sum % 256);
}

} // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed)
{
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 4 == 0)
        return size;
    std::size_t begin = 0;
    while (begin < size) {
        std::size_t end = begin;
        while (end < size && data[end] != '\n')
            ++end;
        std::size_t length = end - begin;
        if (length > 0 && data[begin + length - 1] == '\r')
            --length;
        RepairHexLine(data + begin, length);
        RepairSRecLine(data + begin, length);
        begin = end + 1;
    }
    return size;
}
