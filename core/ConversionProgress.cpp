#include "core/ConversionProgress.h"

#include <filesystem>
#include <string_view>
#include <system_error>

void TConversionProgress::CheckCancelled() const
{
    if (Cancelled())
        throw EConversionCancelled();
}

std::uint64_t InputFileSize(const std::string& path)
{
    // A path made of UTF-8 code units means the same file on every system; a plain std::string
    // would be read in the system's code page on Windows.
    const std::filesystem::path file(
        std::u8string_view(reinterpret_cast<const char8_t*>(path.data()), path.size()));
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return 0;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    return error ? 0 : static_cast<std::uint64_t>(size);
}
