#include "runtime/FileSystem.h"

#include "runtime/OsFile.h"

bool FileExists(const std::string& path)
{
    return OsFile::IsFile(path);
}
