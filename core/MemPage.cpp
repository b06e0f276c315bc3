#include "core/MemPage.h"

#include <cstring>

TMemPage::TMemPage(std::int32_t capacity)
    : Size(capacity), Data(std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(capacity)))
{
}

void TMemPageList::Clear()
{
    Pages.clear();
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

TPageAssembler::TPageAssembler(TMemPageList& pages, std::int32_t capacity)
    : Pages(pages), Capacity(capacity)
{
}

void TPageAssembler::Start()
{
    Pages.Clear();
    OpenPage.reset();
    Fill = 0;
}

void TPageAssembler::Open(std::uint32_t address)
{
    OpenPage = std::make_unique<TMemPage>(Capacity);
    OpenPage->Address = address;
    Fill = 0;
}

void TPageAssembler::Place(const std::uint8_t* data, std::int32_t count)
{
    if (count > 0)
        std::memcpy(OpenPage->Data.get() + Fill, data, static_cast<std::size_t>(count));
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
