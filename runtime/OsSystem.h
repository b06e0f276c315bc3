// What the program asks of the operating system beyond its files: large zeroed blocks of memory
// for the memory image, and how many processors it may run on. Each platform supplies its own
// version. Nothing here throws, but for the arguments' memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace OsSystem {

// The size of a huge page on x86-64 Linux: blocks of a multiple of it can be made of huge pages.
inline constexpr std::size_t HugePageSize = 2 * 1024 * 1024;
// The smallest page of every system the program runs on: a write every PageSize bytes reaches
// each page of a block.
inline constexpr std::size_t PageSize = 4096;

// A block of size bytes, all zero; one of at least HugePageSize is aligned to HugePageSize where
// the system has huge pages (to its own page size elsewhere); nullptr when the system has no
// memory for it.
//
// A loaded image of tens of MiB is touched for the first time as it is filled, and on many systems
// (virtual machines above all) the fault of every 4 KiB page costs far more than filling it. Where
// the system offers huge pages (Linux's transparent huge pages), the block asks for them, so that
// 2 MiB fault at once.
void* AllocateZeroed(std::size_t size) noexcept;
// Gives back a block of AllocateZeroed, with the size it was asked for.
void Free(void* block, std::size_t size) noexcept;

// The number of processors this process may run on (its affinity, not the machine's count); at
// least 1.
unsigned UsableProcessors() noexcept;

// The program's arguments after its own name, in UTF-8 on Windows (from the wide command line: the
// narrow argv holds the ANSI code page, which cannot carry every file name), as argv holds them
// elsewhere. argc and argv are main's, after any toolkit has taken its own options from them.
std::vector<std::string> ProgramArguments(int argc, char** argv);

} // namespace OsSystem
