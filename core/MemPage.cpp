#include "core/MemPage.h"

#include "runtime/Worker.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

void TMemPageList::TFree::operator()(std::uint8_t* block) const noexcept
{
    OsSystem::Free(block, StorageBlockSize);
}

TMemPageList::TMemPageList() = default;

TMemPageList::TMemPageList(TMemPageList&& other)
{
    *this = std::move(other);
}

// The other list's helper ends first, so that nothing writes its prepared block any more.
TMemPageList& TMemPageList::operator=(TMemPageList&& other)
{
    if (this == &other)
        return *this;
    Clear();
    other.Preparer.reset();
    Pages = std::move(other.Pages);
    Storage = std::move(other.Storage);
    StorageUsed = std::exchange(other.StorageUsed, StorageBlockSize);
    Prepared = std::exchange(other.Prepared, nullptr);
    other.Pages.clear();
    other.Storage.clear();
    return *this;
}

// The helper ends before the block it may still be making is freed.
TMemPageList::~TMemPageList()
{
    Preparer.reset();
    DropPreparedBlock();
}

void TMemPageList::Clear()
{
    Pages.clear();
    Storage.clear();
    StorageUsed = StorageBlockSize;
    if (Preparer)
        Preparer->Wait();
    DropPreparedBlock();
}

void TMemPageList::DropPreparedBlock() noexcept
{
    OsSystem::Free(std::exchange(Prepared, nullptr), StorageBlockSize);
}

TMemPage& TMemPageList::NewPage(std::int32_t capacity, std::uint32_t address)
{
    if (capacity <= 0 || static_cast<std::size_t>(capacity) > StorageBlockSize)
        throw std::invalid_argument("page capacity beyond a storage block");
    return Pages.emplace_back(TMemPage{TakeStorage(static_cast<std::size_t>(capacity)), address, 0});
}

void TMemPageList::DropLastPage() noexcept
{
    if (!Pages.empty())
        Pages.pop_back();
}

// The blocks come from the system already zero, so nothing clears them again.
std::uint8_t* TMemPageList::TakeStorage(std::size_t size)
{
    if (StorageBlockSize - StorageUsed < size) {
        Storage.emplace_back(TakeStorageBlock());
        StorageUsed = 0;
    }
    std::uint8_t* bytes = Storage.back().get() + StorageUsed;
    StorageUsed += size;
    return bytes;
}

// The block the helper made ready if there is one, else a block made here.
std::uint8_t* TMemPageList::TakeStorageBlock()
{
    if (Preparer)
        Preparer->Wait();
    auto* block = std::exchange(Prepared, nullptr);
    if (!block)
        block = static_cast<std::uint8_t*>(OsSystem::AllocateZeroed(StorageBlockSize));
    if (!block)
        throw std::bad_alloc();
    if (!Storage.empty() && (Preparer || (Preparer = TWorker::TryStart())))
        PrepareNextBlock();
    return block;
}

// Writing a zero into each of the block's pages makes the system supply them, already zero, on the
// helper's time; a block the system cannot give is left to the loading, which then raises.
void TMemPageList::PrepareNextBlock()
{
    Preparer->Start([this] {
        auto* block = static_cast<std::uint8_t*>(OsSystem::AllocateZeroed(StorageBlockSize));
        if (block) {
            for (std::size_t offset = 0; offset < StorageBlockSize; offset += OsSystem::PageSize)
                static_cast<volatile std::uint8_t*>(block)[offset] = 0;
        }
        Prepared = block;
    });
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
    OpenPage = nullptr;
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
    const std::int32_t room = Capacity - Fill;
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
