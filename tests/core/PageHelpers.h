// Building and inspecting memory images in tests.
#pragma once

#include "core/MemPage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A page's address and its used bytes.
struct TPageContent {
    std::uint32_t Address;
    std::vector<std::uint8_t> Bytes;
    bool operator==(const TPageContent&) const = default;
};

void PrintTo(const TPageContent& page, std::ostream* out);

// A page of PageCapacity bytes that holds bytes at address, on storage of its own that lives as
// long as the pointer.
std::shared_ptr<TMemPage> MakePage(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
// Appends a page that holds bytes at address.
void AddPage(TMemPageList& pages, std::uint32_t address, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values);
// count bytes counting up from first, wrapping at 256.
std::vector<std::uint8_t> Counting(int count, int first = 0);

// Every (address, byte) pair of the image, page by page in list order; addresses wrap at 2^32.
using TAddressedBytes = std::vector<std::pair<std::uint32_t, std::uint8_t>>;

// The pages of a list, or of a file object's memory image.
std::vector<TPageContent> PagesOf(const TMemPageList& pages);
template <typename TFileObject>
std::vector<TPageContent> PagesOf(const TFileObject& file)
{
    return PagesOf(file.Pages());
}

TAddressedBytes Flatten(const std::vector<TPageContent>& pages);
