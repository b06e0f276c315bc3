#include "core/MemPage.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

TMemPage::TMemPage(std::int32_t capacity)
    : Size(capacity), Data(new std::uint8_t[static_cast<std::size_t>(capacity)]())
{
}

TMemPage::TMemPage(std::int32_t capacity, std::uint8_t* bytes)
    : Size(capacity), Data(bytes, TPageBytesRelease{false})
{
}

void TMemPageList::TFree::operator()(std::uint8_t* block) const noexcept
{
    std::free(block);
}

void TMemPageList::Clear()
{
    Pages.clear();
    Storage.clear();
    StorageUsed = StorageBlockSize;
}

// The blocks come from calloc, which hands out memory that is already zero (fresh from the system)
// without clearing it again.
std::unique_ptr<TMemPage> TMemPageList::NewPage(std::int32_t capacity)
{
    const auto size = static_cast<std::size_t>(capacity);
    if (capacity <= 0 || size > StorageBlockSize)
        return std::make_unique<TMemPage>(capacity);
    if (StorageBlockSize - StorageUsed < size) {
        auto* block = static_cast<std::uint8_t*>(std::calloc(StorageBlockSize, 1));
        if (!block)
            throw std::bad_alloc();
        Storage.emplace_back(block);
        StorageUsed = 0;
    }
    std::uint8_t* bytes = Storage.back().get() + StorageUsed;
    StorageUsed += size;
    return std::make_unique<TMemPage>(capacity, bytes);
}

void TMemPageList::Add(std::unique_ptr<TMemPage> page)
{
    Pages.push_back(std::move(page));
}

std::int32_t TMemPageList::Count() const
{
    return static_cast<std::int32_t>(Pages.size());
}

TMemPage* TMemPageList::GetPage(std::int32_t index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return Pages[static_cast<std::size_t>(index)].get();
}

namespace {

std::int32_t CheckedCapacity(std::int32_t capacity)
{
    if (capacity < LargestRecord)
        throw std::invalid_argument("page capacity below the largest record");
    return capacity;
}

} // namespace

TPageAssembler::TPageAssembler(TMemPageList& pages, std::int32_t capacity)
    : Pages(pages), Capacity(CheckedCapacity(capacity))
{
}

void TPageAssembler::Start()
{
    OpenPage.reset();
    Pages.Clear();
    Fill = 0;
}

void TPageAssembler::Open(std::uint32_t address)
{
    OpenPage = Pages.NewPage(Capacity);
    OpenPage->Address = address;
    Fill = 0;
}

// Records of 16 to 32 bytes, the common sizes, are copied as two blocks of sixteen that may
// overlap, with no call to a copy of any length.
void TPageAssembler::Place(const std::uint8_t* data, std::int32_t count)
{
    std::uint8_t* to = OpenPage->Data.get() + Fill;
    const auto size = static_cast<std::size_t>(count);
    if (size >= 16 && size <= 32) {
        std::memcpy(to, data, 16);
        std::memcpy(to + size - 16, data + size - 16, 16);
    } else if (size > 0) {
        std::memcpy(to, data, size);
    }
    Fill += count;
}

void TPageAssembler::Commit()
{
    OpenPage->Used = Fill;
    OpenPage->Address += Extension;
    Pages.Add(std::move(OpenPage));
    Fill = 0;
}

void TPageAssembler::Feed(std::uint32_t address, std::int32_t count, const std::uint8_t* data)
{
    if (count < 0 || count > LargestRecord)
        throw std::invalid_argument("record longer than the largest record");
    if (!OpenPage)
        Open(address);
    const bool contiguous =
        static_cast<std::uint64_t>(OpenPage->Address) + static_cast<std::uint64_t>(Fill) == address;
    if (!contiguous) {
        Commit();
        Open(address);
    }
    const std::int32_t room = OpenPage->GetSize() - Fill;
    if (count > room) {
        Place(data, room);
        Commit();
        Open(address + static_cast<std::uint32_t>(room));
        Place(data + room, count - room);
    } else {
        Place(data, count);
    }
    if (Fill == OpenPage->GetSize())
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
