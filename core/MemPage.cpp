/*
 * Packs data records, fed one at a time, into pages of bytes that a page list owns. Feed opens a
 * page, copies record bytes at the fill mark and commits the page when it is full or the next
 * record does not follow on. Until the commit, the fill count lives in the assembler and the
 * page's own Used stays 0. The assembler trims and drops whatever page is last in the list, so
 * nothing else may add pages while one is open.
 */
#include "core/MemPage.h"

#include <cstring>
#include <stdexcept>
#include <utility>

void TMemPageList::Clear()
{
    Pages.clear();
    Storage.Clear();
    LastCapacity = 0;
}

TMemPage& TMemPageList::NewPage(std::int32_t capacity, std::uint32_t address)
{
    if (capacity <= 0 || static_cast<std::size_t>(capacity) > StorageBlockSize)
        throw std::invalid_argument("page capacity beyond a storage block");
    TMemPage& page =
        Pages.emplace_back(TMemPage{Storage.Take(static_cast<std::size_t>(capacity)), address, 0});
    LastCapacity = capacity;
    return page;
}

void TMemPageList::TrimLastPage() noexcept
{
    if (Pages.empty() || Pages.back().Used >= LastCapacity)
        return;
    const std::int32_t used = Pages.back().Used;
    Storage.GiveBackTail(static_cast<std::size_t>(LastCapacity - used));
    // A second call finds Used equal to this and gives nothing back twice.
    LastCapacity = used;
}

void TMemPageList::DropLastPage() noexcept
{
    if (!Pages.empty())
        Pages.pop_back();
    // With 0 here, a trim leaves the page that is now last alone.
    LastCapacity = 0;
}

std::int32_t TMemPageList::Count() const
{
    return static_cast<std::int32_t>(Pages.size());
}

const TMemPage* TMemPageList::GetPage(std::int32_t index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return &Pages[static_cast<std::size_t>(index)];
}

namespace {

std::int32_t CheckedCapacity(std::int32_t capacity)
{
    if (capacity < LargestRecord)
        throw std::invalid_argument("page capacity below the largest record");
    if (static_cast<std::size_t>(capacity) > TMemPageList::StorageBlockSize)
        throw std::invalid_argument("page capacity beyond a storage block");
    return capacity;
}

} // namespace

TPageAssembler::TPageAssembler(TMemPageList& pages, std::int32_t capacity)
    : Pages(pages), Capacity(CheckedCapacity(capacity))
{
}

TPageAssembler::~TPageAssembler()
{
    if (OpenPage)
        Pages.DropLastPage();
}

void TPageAssembler::Start()
{
    OpenPage = nullptr;
    Pages.Clear();
    Fill = 0;
}

void TPageAssembler::Open(std::uint32_t address)
{
    OpenPage = &Pages.NewPage(Capacity, address);
    Fill = 0;
}

// Records of 16 to 32 bytes, the common sizes, are copied as two blocks of sixteen that may
// overlap, with no call to a copy of any length.
void TPageAssembler::Place(const std::uint8_t* data, std::int32_t count)
{
    std::uint8_t* to = OpenPage->Data + Fill;
    const auto size = static_cast<std::size_t>(count);
    if (size >= 16 && size <= 32) {
        // For 20 bytes, this copies bytes 0 to 15 and the next copy bytes 4 to 19; the shared ones
        // are written twice with the same values.
        std::memcpy(to, data, 16);
        std::memcpy(to + size - 16, data + size - 16, 16);
    } else if (size > 0) {
        std::memcpy(to, data, size);
    }
    Fill += count;
}

void TPageAssembler::Commit()
{
    // Must come before the trim, which reads Used: at 0 it would give back the whole page.
    OpenPage->Used = Fill;
    Pages.TrimLastPage();
    OpenPage->Address += Extension;
    OpenPage = nullptr;
    Fill = 0;
}

void TPageAssembler::Feed(std::uint32_t address, std::int32_t count, const std::uint8_t* data)
{
    if (count < 0 || count > LargestRecord)
        throw std::invalid_argument("record longer than the largest record");
    if (!OpenPage)
        Open(address);
    // The sum is taken in 64 bits, so a page filled up to 0xFFFFFFFF is not continued by a record
    // at address 0.
    const bool contiguous =
        static_cast<std::uint64_t>(OpenPage->Address) + static_cast<std::uint64_t>(Fill) == address;
    if (!contiguous) {
        Commit();
        Open(address);
    }
    const std::int32_t room = Capacity - Fill;
    // With capacity 1024, Fill 1000 and a record of 32, 24 bytes complete this page and 8 start
    // the next, at address + 24.
    if (count > room) {
        Place(data, room);
        Commit();
        Open(address + static_cast<std::uint32_t>(room));
        Place(data + room, count - room);
    } else {
        Place(data, count);
    }
    if (Fill == Capacity)
        Commit();
}

void TPageAssembler::ClosePage()
{
    if (OpenPage)
        Commit();
}

void TPageAssembler::ChangeExtension(std::uint32_t extension)
{
    ClosePage();
    Extension = extension;
}
