/*
 * Turns short byte lists into memory pages for the tests, and pages back into plain values that
 * can be compared and printed. MakePage and AddPage differ in who owns the storage, but both leave
 * the filling to Fill. PagesOf copies a list out page by page, and Flatten then drops the page
 * boundaries.
 */
#include "PageHelpers.h"

#include <cstring>
#include <iomanip>
#include <ostream>

void PrintTo(const TPageContent& page, std::ostream* out)
{
    *out << std::hex << std::uppercase << std::setfill('0') << std::setw(8) << page.Address << ":";
    // The cast makes the stream print a number instead of a character. The width holds for one
    // output only, so it is set again for each byte.
    for (auto byte : page.Bytes)
        *out << " " << std::setw(2) << static_cast<int>(byte);
    *out << std::dec;
}

namespace {

// page.Data must already point to room for all of bytes.
void Fill(TMemPage& page, std::uint32_t address, const std::vector<std::uint8_t>& bytes)
{
    page.Address = address;
    page.Used = static_cast<std::int32_t>(bytes.size());
    // An empty vector may have a null data pointer, which memcpy must not be given even for a
    // length of 0.
    if (!bytes.empty())
        std::memcpy(page.Data, bytes.data(), bytes.size());
}

} // namespace

std::shared_ptr<TMemPage> MakePage(std::uint32_t address, const std::vector<std::uint8_t>& bytes)
{
    struct TStandalonePage {
        std::vector<std::uint8_t> Storage = std::vector<std::uint8_t>(PageCapacity);
        TMemPage Page;
    };
    auto standalone = std::make_shared<TStandalonePage>();
    standalone->Page.Data = standalone->Storage.data();
    Fill(standalone->Page, address, bytes);
    // The returned pointer points at Page but shares ownership of the whole TStandalonePage, so
    // Storage lives as long as the page that points into it.
    return {standalone, &standalone->Page};
}

void AddPage(TMemPageList& pages, std::uint32_t address, const std::vector<std::uint8_t>& bytes)
{
    Fill(pages.NewPage(PageCapacity, address), address, bytes);
}

// Keeps the low eight bits of each value.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> bytes;
    for (int value : values)
        bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

// Counting(3, 254) gives 254, 255, 0. A count of 0 gives no bytes.
std::vector<std::uint8_t> Counting(int count, int first)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<std::uint8_t>(first + i));
    return bytes;
}

// Images cut into pages differently come out equal if their bytes follow in the same order. Empty
// pages leave no trace.
TAddressedBytes Flatten(const std::vector<TPageContent>& pages)
{
    TAddressedBytes all;
    for (const auto& page : pages) {
        for (std::size_t i = 0; i < page.Bytes.size(); ++i)
            all.emplace_back(page.Address + static_cast<std::uint32_t>(i), page.Bytes[i]);
    }
    return all;
}

std::vector<TPageContent> PagesOf(const TMemPageList& list)
{
    std::vector<TPageContent> pages;
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        const TMemPage& page = *list.GetPage(i);
        // Only the first Used bytes are copied, not the whole capacity, and the copy does not
        // depend on the list afterwards.
        pages.push_back({page.Address, {page.Data, page.Data + page.Used}});
    }
    return pages;
}
