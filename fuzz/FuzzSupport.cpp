#include "FuzzSupport.h"

#include "runtime/Exception.h"
#include "runtime/Parallelism.h"
#include "runtime/StreamBuffers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace {

fs::path ScratchBase()
{
    std::error_code error;
    if (std::getenv("TMPDIR") == nullptr && fs::is_directory("/dev/shm", error))
        return "/dev/shm";
    return fs::temp_directory_path();
}

void RemoveScratchFolder();

// Never destroyed, so that it outlives the exit handler that removes the folder.
const fs::path& ScratchFolder()
{
    static const fs::path* const folder = [] {
        std::random_device seed;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path path = ScratchBase() / ("ombrelune-fuzz-" + std::to_string(seed()));
            if (fs::create_directory(path)) {
                std::atexit(RemoveScratchFolder);
                return new fs::path(path);
            }
        }
        Check(false, "creating the scratch folder");
        return new fs::path();
    }();
    return *folder;
}

void RemoveScratchFolder()
{
    std::error_code ignored;
    fs::remove_all(ScratchFolder(), ignored);
}

} // namespace

void Check(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    __builtin_trap();
}

std::string_view AsText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

std::vector<std::string> SplitAtLineFeeds(std::string_view text)
{
    std::vector<std::string> lines;
    for (;;) {
        const auto lf = text.find('\n');
        lines.emplace_back(text.substr(0, lf));
        if (lf == std::string_view::npos)
            return lines;
        text.remove_prefix(lf + 1);
    }
}

std::size_t LineCount(std::string_view text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

std::string ScratchFile(const std::string& name)
{
    return (ScratchFolder() / name).string();
}

std::vector<std::string> ScratchEntries()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(ScratchFolder()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void WriteWholeFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Check(static_cast<bool>(out), "writing a scratch file");
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    Check(static_cast<bool>(in), "reading a scratch file");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool EveryLineEndsWithCrLf(std::string_view text)
{
    if (!text.empty() && text.back() != '\n')
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
    }
    return true;
}

TAddressedBytes CheckedImage(const TMemPageList& pages, std::size_t lineCount)
{
    Check(static_cast<std::size_t>(pages.Count()) <= lineCount, "no more pages than lines");
    TAddressedBytes image;
    for (std::int32_t index = 0; index < pages.Count(); ++index) {
        const TMemPage& page = *pages.GetPage(index);
        Check(page.Used >= 0 && page.Used <= PageCapacity, "0 <= Used <= PageCapacity");
        const std::uint8_t* data = page.Data;
        for (std::int32_t i = 0; i < page.Used; ++i)
            image.emplace_back(page.Address + static_cast<std::uint32_t>(i), data[i]);
    }
    return image;
}

namespace {

struct TOutcome {
    bool Converted = false;
    std::string Output;
    std::string Error; // message, file and line of an exception
    bool operator==(const TOutcome&) const = default;
};

TOutcome ConvertOnce(TDirection direction, const std::string& input, std::string_view earlier)
{
    const std::string output = ScratchFile("threads.out");
    WriteWholeFile(output, earlier);
    TOutcome outcome;
    try {
        outcome.Converted = ConvertFile(direction, input, output);
    } catch (const EConvertError& error) {
        outcome.Error = error.Message + "|" + error.FileName + "|" + std::to_string(error.Line);
    } catch (const Exception& error) {
        outcome.Error = error.Message;
    }
    outcome.Output = ReadWholeFile(output);
    std::filesystem::remove(output);
    return outcome;
}

} // namespace

void CheckThreadsChangeNothing(TDirection direction, const std::string& input,
                               std::string_view earlier)
{
    Parallelism::ForceOneThread(true);
    const TOutcome alone = ConvertOnce(direction, input, earlier);
    Parallelism::ForceOneThread(false);
    TStreamBuffers::SetBufferSizeForTests(61);
    const TOutcome helped = ConvertOnce(direction, input, earlier);
    TStreamBuffers::SetBufferSizeForTests(0);
    Check(helped == alone, "helper threads give what one thread gives");
}
