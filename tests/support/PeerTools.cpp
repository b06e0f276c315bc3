/*
 * Runs objcopy and srec_cmp through the shell, with paths in single quotes so that spaces survive,
 * and takes a zero result as the only success.
 */
#include "PeerTools.h"

#include "TempDir.h"

#include <cstdlib>

namespace {

bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

} // namespace

bool HavePeerTools()
{
    return Run("command -v objcopy >/dev/null 2>&1 && command -v srec_cmp >/dev/null 2>&1");
}

bool MakeObjcopySegmentImage(const std::string& hexPath)
{
    std::string binary(70000, '\0');
    // The k / 256 term shifts the pattern from one 256-byte block to the next: byte 0 is 0, byte
    // 256 is (1792 + 1) & 0xFF = 1.
    for (std::size_t k = 0; k < binary.size(); ++k)
        binary[k] = static_cast<char>((k * 7 + k / 256) & 0xFF);
    const std::string binaryPath = hexPath + ".bin";
    WriteBytes(binaryPath, binary);
    return Run("objcopy -I binary -O ihex --change-addresses 0x1F000 " + Quoted(binaryPath) + " " +
               Quoted(hexPath));
}

bool SameImage(const std::string& first, const char* firstFormat, const std::string& second,
               const char* secondFormat)
{
    return Run("srec_cmp " + Quoted(first) + " " + firstFormat + " " + Quoted(second) + " " +
               secondFormat + " 2>/dev/null");
}
