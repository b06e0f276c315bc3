#include "core/BinaryFile.h"

#include "core/Image.h"
#include "runtime/FileSystem.h"
#include "runtime/Strings.h"
#include "runtime/TextFile.h"

#include <algorithm>

bool LoadBinaryFile(const std::string& path, std::uint32_t address, TMemPageList& pages,
                    bool fromStandardInput)
{
    if (!fromStandardInput && !FileExists(path))
        return false;
    const auto runsPast = [&] {
        return EImageError(EscapeControlCharacters(path) + ": a binary loaded at 0x" +
                           IntToHex(address, 8) + " runs past 0xFFFFFFFF");
    };
    // An ordinary file's size is known before a byte is read: one that cannot fit is refused at
    // once, however large.
    const std::optional<std::uint64_t> size =
        fromStandardInput ? std::nullopt : RegularFileSize(path);
    if (size && address + *size > AddressSpaceEnd)
        throw runsPast();
    pages.Clear();
    TTextFile file(path);
    if (fromStandardInput)
        file.AssignStandardStreams();
    file.Reset();
    // Pages grow from a small one to the largest, so that a small file costs about its size.
    std::int32_t capacity = 16 * 1024;
    constexpr auto LargestPage = static_cast<std::int32_t>(TMemPageList::StorageBlockSize);
    for (std::uint64_t at = address;; at += static_cast<std::uint64_t>(capacity),
                       capacity = std::min(capacity * 2, LargestPage)) {
        TMemPage& page = pages.NewPage(capacity, static_cast<std::uint32_t>(at));
        page.Used = static_cast<std::int32_t>(
            file.ReadBytes(reinterpret_cast<char*>(page.Data), static_cast<std::size_t>(capacity)));
        if (at + static_cast<std::uint64_t>(page.Used) > AddressSpaceEnd)
            throw runsPast();
        if (page.Used == 0) {
            pages.DropLastPage();
            break;
        }
        pages.TrimLastPage();
        if (page.Used < capacity)
            break;
    }
    file.Close();
    return true;
}
