/*
 * Gives a test a randomly named folder under the system's temporary directory, and reads and
 * writes whole files in binary mode. String paths become filesystem paths through PathFromUtf8, so
 * names stay UTF-8 whatever the platform's own path encoding. Failure to create the folder or to
 * open a file for reading throws, while clean-up ignores its errors.
 */
#include "TempDir.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

TTempDir::TTempDir()
{
    std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        Root = fs::temp_directory_path() / ("ombrelune-test-" + std::to_string(seed()));
        // create_directory answers false when the folder is already there, so another number is
        // drawn; other errors throw at once.
        if (fs::create_directory(Root))
            return;
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TTempDir::~TTempDir()
{
    std::error_code ignored;
    // A test may have closed the folder to writing, and an ordinary user could not remove its
    // entries then. The error_code overloads keep file system errors from throwing out of the
    // destructor.
    fs::permissions(Root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(Root, ignored);
}

std::string TTempDir::File(const std::string& name) const
{
    return Utf8Of(Root / PathFromUtf8(name));
}

std::vector<std::string> TTempDir::Entries() const
{
    return EntriesOf(Root);
}

std::vector<std::string> TTempDir::EntriesOf(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(Utf8Of(entry.path().filename()));
    // directory_iterator promises no order, so sorting lets a test compare the list directly.
    std::sort(names.begin(), names.end());
    return names;
}

fs::path PathFromUtf8(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path)
{
    const std::u8string utf8 = path.u8string();
    return {utf8.begin(), utf8.end()};
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string FixturePath(const std::string& name)
{
    return std::string(OMBRELUNE_TEST_DATA) + "/" + name;
}

std::string ReadFixture(const std::string& name)
{
    return ReadBytes(FixturePath(name));
}
