// Windows version of the system queries: memory blocks are committed virtual memory, which the
// system hands out zeroed. Large pages need a privilege that ordinary users lack, so the blocks
// use ordinary pages and need no alignment beyond the system's own.
#include "runtime/OsSystem.h"

#include "runtime/WindowsText.h"

#include <windows.h>

#include <shellapi.h>

namespace OsSystem {

void* AllocateZeroed(std::size_t size) noexcept
{
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void Free(void* block, std::size_t /*size*/) noexcept
{
    if (block)
        VirtualFree(block, 0, MEM_RELEASE);
}

unsigned UsableProcessors() noexcept
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0)
        return 1;
    unsigned count = 0;
    for (; process != 0; process &= process - 1)
        ++count;
    return count;
}

std::vector<std::string> ProgramArguments(int, char**)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide && i < count; ++i)
        arguments.push_back(Utf8FromWide(wide[i]));
    LocalFree(wide);
    return arguments;
}

} // namespace OsSystem
