// Runs a fuzz target over saved inputs without fuzzing: each argument is an input file or a folder
// of them, and every input goes once through LLVMFuzzerTestOneInput. A violated check stops the
// process; otherwise it says how many inputs it ran. Builds with any compiler.
#include "FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> InputsOf(const fs::path& argument)
{
    if (!fs::is_directory(argument))
        return {argument};
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(argument)) {
        if (entry.is_regular_file())
            inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

} // namespace

int main(int argc, char** argv)
{
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        for (const fs::path& input : InputsOf(argv[i])) {
            std::fprintf(stderr, "%s\n", input.string().c_str());
            const std::string bytes = ReadWholeFile(input.string());
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size());
            ++count;
        }
    }
    std::printf("%d inputs replayed\n", count);
    return count > 0 ? 0 : 1;
}
