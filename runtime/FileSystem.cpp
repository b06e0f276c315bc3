#include "runtime/FileSystem.h"

#include "runtime/OsFile.h"

bool FileExists(const std::string& path)
{
    return OsFile::IsFile(path);
}

bool FolderExists(const std::string& path)
{
    return OsFile::IsFolder(path);
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path)
{
    return OsFile::RegularFileSize(path);
}

bool IsStreamOrNullDevice(const std::string& path)
{
    return OsFile::IsStreamOrNullDevice(path);
}
