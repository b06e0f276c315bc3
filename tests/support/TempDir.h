// Helpers for tests that work with real files: a private folder and whole-file reads and writes.
// Every path given or answered as a std::string is UTF-8, as the program's own paths are.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A new empty folder, removed with everything in it when the object goes.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return Root; }
    // The path of name inside the folder, as a string.
    std::string File(const std::string& name) const;
    // The names of the entries in the folder, sorted.
    std::vector<std::string> Entries() const;
    // The names of the entries in any folder, sorted.
    static std::vector<std::string> EntriesOf(const std::filesystem::path& folder);

private:
    std::filesystem::path Root;
};

std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8Of(const std::filesystem::path& path);

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// A fixture file of tests/data, byte for byte.
std::string FixturePath(const std::string& name);
std::string ReadFixture(const std::string& name);
