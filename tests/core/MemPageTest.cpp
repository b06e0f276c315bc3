#include "core/MemPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

// One event a loader gives the page assembly: a data record, a close of the open page, or a change
// of the address extension, as an extended linear address record makes.
struct TEvent {
    enum { Feed, Close, ChangeExtension } Kind;
    std::uint32_t Address = 0;
    std::int32_t Count = 0;
    std::uint32_t Extension = 0;
};

TEvent Feed(std::uint32_t address, std::int32_t count)
{
    return {TEvent::Feed, address, count};
}

TEvent Close()
{
    return {TEvent::Close};
}

TEvent ChangeExtension(std::uint32_t extension)
{
    return {TEvent::ChangeExtension, 0, 0, extension};
}

// count records of size bytes each, back to back from address.
std::vector<TEvent> Run(std::uint32_t address, int records, std::int32_t size)
{
    std::vector<TEvent> events;
    for (int i = 0; i < records; ++i)
        events.push_back(Feed(address + static_cast<std::uint32_t>(i * size), size));
    return events;
}

std::vector<TEvent> Join(std::initializer_list<std::vector<TEvent>> parts)
{
    std::vector<TEvent> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct TPageShape {
    std::uint32_t Address;
    std::int32_t Used;
    bool operator==(const TPageShape&) const = default;
};

void PrintTo(const TPageShape& page, std::ostream* out)
{
    *out << std::hex << "(0x" << page.Address << ", " << std::dec << page.Used << ")";
}

struct TAssemblyCase {
    const char* Name;
    std::uint32_t InitialExtension;
    std::vector<TEvent> Events;
    std::vector<TPageShape> Pages;
};

const TAssemblyCase AssemblyCases[] = {
    {"no records", 0, {}, {}},
    {"64 records of 16 bytes fill one page", 0, Run(0, 64, 16), {{0x0, 1024}}},
    {"a record after a full page opens a new one", 0, Run(0, 65, 16), {{0x0, 1024}, {0x400, 16}}},
    {"split across the page end",
     0,
     Join({Run(0, 4, 254), {Feed(0x3F8, 16)}}),
     {{0x0, 1024}, {0x400, 8}}},
    {"gap", 0, {Feed(0x0, 16), Feed(0x20, 16)}, {{0x0, 16}, {0x20, 16}}},
    {"out of order, not merged", 0, {Feed(0x10, 16), Feed(0x0, 16)}, {{0x10, 16}, {0x0, 16}}},
    {"overlap", 0, {Feed(0x0, 16), Feed(0x8, 16)}, {{0x0, 16}, {0x8, 16}}},
    {"zero-length record opens an empty page",
     0,
     {Feed(0x100, 0), Feed(0x200, 16)},
     {{0x100, 0}, {0x200, 16}}},
    {"zero-length record last, at a new address",
     0,
     {Feed(0x0, 16), Feed(0x500, 0)},
     {{0x0, 16}, {0x500, 0}}},
    {"zero-length record that continues changes nothing",
     0,
     {Feed(0x0, 16), Feed(0x10, 0), Feed(0x10, 16)},
     {{0x0, 32}}},
    {"split at the top of the address space wraps to 0",
     0,
     Join({Run(0xFFFFFC00u, 4, 252), {Feed(0xFFFFFFF0u, 32)}}),
     {{0xFFFFFC00u, 1024}, {0x0, 16}}},
    {"no contiguity across 2^32",
     0,
     {Feed(0xFFFFFFF0u, 16), Feed(0x0, 16)},
     {{0xFFFFFFF0u, 16}, {0x0, 16}}},
    {"a close commits the open page and the next record opens a page",
     0,
     {Feed(0x0, 16), Close(), Feed(0x10, 16)},
     {{0x0, 16}, {0x10, 16}}},
    {"a change of extension commits the open page under the old one",
     0,
     {Feed(0x0, 16), ChangeExtension(0x10000), Feed(0x10, 16)},
     {{0x0, 16}, {0x10010, 16}}},
    {"a close or a change without an open page commits nothing",
     0,
     {Close(), ChangeExtension(0x20000), ChangeExtension(0), Close(), Feed(0x0, 4)},
     {{0x0, 4}}},
    {"a split page gets the extension at its commit",
     0x10000,
     Join({Run(0xFC00, 4, 254), {Feed(0xFFF8, 16)}}),
     {{0x1FC00, 1024}, {0x20000, 8}}},
};

// Feeds the events with recognisable bytes and records, per absolute address, the byte last fed.
std::vector<TPageShape> Assemble(const TAssemblyCase& row, TMemPageList& pages)
{
    TPageAssembler assembler(pages, PageCapacity);
    assembler.Start();
    assembler.ChangeExtension(row.InitialExtension);
    std::uint8_t data[255];
    int feedIndex = 0;
    for (const auto& event : row.Events) {
        if (event.Kind == TEvent::Feed) {
            for (int k = 0; k < event.Count; ++k)
                data[k] = static_cast<std::uint8_t>(feedIndex * 37 + k);
            assembler.Feed(event.Address, event.Count, data);
            ++feedIndex;
        } else if (event.Kind == TEvent::Close) {
            assembler.ClosePage();
        } else {
            assembler.ChangeExtension(event.Extension);
        }
    }
    assembler.Finish();
    std::vector<TPageShape> shapes;
    for (int i = 0; i < pages.Count(); ++i)
        shapes.push_back({pages.GetPage(i)->Address, pages.GetPage(i)->Used});
    return shapes;
}

// Committed pages keep only their used bytes, so they must never share storage: a page trimmed
// too short would have its end overwritten by the next one.
void ExpectNoSharedStorage(const TMemPageList& pages)
{
    std::vector<std::pair<const std::uint8_t*, const std::uint8_t*>> spans;
    for (int i = 0; i < pages.Count(); ++i)
        spans.emplace_back(pages.GetPage(i)->Data, pages.GetPage(i)->Data + pages.GetPage(i)->Used);
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i)
        ASSERT_LE(spans[i - 1].second, spans[i].first) << "pages share storage";
}

TEST(PageAssemblyTest, BuildsPagesInInputOrder)
{
    for (const auto& row : AssemblyCases) {
        SCOPED_TRACE(row.Name);
        TMemPageList pages;
        EXPECT_EQ(Assemble(row, pages), row.Pages);
        ExpectNoSharedStorage(pages);
    }
}

// An image of many small separate blocks takes storage for its data, not for a page capacity per
// block: the pages lie end to end, and each keeps the bytes fed to it.
TEST(PageAssemblyTest, CommittedPagesKeepOnlyTheirBytes)
{
    TMemPageList pages;
    TPageAssembler assembler(pages, PageCapacity);
    assembler.Start();
    const int count = 3000; // at PageCapacity a page, more than a storage block
    for (int i = 0; i < count; ++i) {
        const std::uint8_t data[3] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                                      0xA5};
        assembler.Feed(static_cast<std::uint32_t>(i) * 8, 1 + i % 3, data);
    }
    assembler.Finish();
    ASSERT_EQ(pages.Count(), count);
    ExpectNoSharedStorage(pages);
    for (int i = 0; i < count; ++i) {
        const TMemPage& page = *pages.GetPage(i);
        ASSERT_EQ(page.Used, 1 + i % 3);
        ASSERT_EQ(page.Data[0], static_cast<std::uint8_t>(i));
        if (i > 0) {
            ASSERT_EQ(page.Data, pages.GetPage(i - 1)->Data + pages.GetPage(i - 1)->Used)
                << "page " << i << " does not follow the one before";
        }
    }
}

TEST(PageAssemblyTest, EveryByteLandsInOrderAcrossASplit)
{
    TMemPageList pages;
    TPageAssembler assembler(pages, PageCapacity);
    assembler.Start();
    std::vector<std::uint8_t> bytes(255);
    for (int round = 0; round < 5; ++round) {
        for (int k = 0; k < 255; ++k)
            bytes[k] = static_cast<std::uint8_t>(round * 255 + k);
        assembler.Feed(0x1000u + static_cast<std::uint32_t>(round * 255), 255, bytes.data());
    }
    assembler.Finish();
    ASSERT_EQ(pages.Count(), 2);
    int value = 0;
    for (int i = 0; i < 2; ++i) {
        const TMemPage& page = *pages.GetPage(i);
        for (int k = 0; k < page.Used; ++k, ++value)
            ASSERT_EQ(page.Data[k], static_cast<std::uint8_t>(value));
    }
    EXPECT_EQ(value, 5 * 255);
    EXPECT_EQ(pages.GetPage(1)->Address, 0x1400u);
}

// A page must hold the largest record, or a record could run past its page: a smaller capacity is
// refused, and so is a record longer than the largest, before anything is placed. At the smallest
// capacity every record, a split one too, stays within its pages.
TEST(PageAssemblyTest, RefusesWhatCouldRunPastAPage)
{
    TMemPageList pages;
    EXPECT_THROW(TPageAssembler(pages, LargestRecord - 1), std::invalid_argument);
    EXPECT_THROW(TPageAssembler(pages, static_cast<std::int32_t>(TMemPageList::StorageBlockSize + 1)),
                 std::invalid_argument);
    TPageAssembler assembler(pages, LargestRecord);
    const std::vector<std::uint8_t> data(LargestRecord + 1, 0xA5);
    EXPECT_THROW(assembler.Feed(0x0, LargestRecord + 1, data.data()), std::invalid_argument);
    EXPECT_THROW(assembler.Feed(0x0, -1, data.data()), std::invalid_argument);
    assembler.Feed(0x0, 1, data.data());
    assembler.Feed(0x1, LargestRecord, data.data());
    assembler.Finish();
    ASSERT_EQ(pages.Count(), 2);
    EXPECT_EQ((TPageShape{pages.GetPage(0)->Address, pages.GetPage(0)->Used}),
              (TPageShape{0x0, LargestRecord}));
    EXPECT_EQ((TPageShape{pages.GetPage(1)->Address, pages.GetPage(1)->Used}),
              (TPageShape{0xFF, 1}));
}

TEST(PageAssemblyTest, AFullPageIsCommittedAtOnce)
{
    TMemPageList pages;
    TPageAssembler assembler(pages, PageCapacity);
    assembler.Start();
    const std::uint8_t data[16] = {};
    for (int i = 0; i < 64; ++i)
        assembler.Feed(static_cast<std::uint32_t>(i * 16), 16, data);
    EXPECT_EQ(pages.Count(), 1);
}

TEST(MemPageListTest, StartEmptiesTheListAndGetPageAnswersNoneOutOfRange)
{
    TMemPageList pages;
    TPageAssembler assembler(pages, PageCapacity);
    const std::uint8_t data[1] = {7};
    assembler.Feed(0, 1, data);
    assembler.Finish();
    ASSERT_EQ(pages.Count(), 1);
    EXPECT_EQ(pages.GetPage(-1), nullptr);
    EXPECT_EQ(pages.GetPage(1), nullptr);
    assembler.Start();
    EXPECT_EQ(pages.Count(), 0);
    EXPECT_EQ(pages.GetPage(0), nullptr);
}

// Pages from the list's storage start zero, do not share bytes, and stay in place as the list
// grows; the storage serves a new load after Clear; a page may take a whole storage block, and no
// more. Enough blocks for the helper that prepares them to take part, where there is one.
TEST(MemPageListTest, NewPagesAreZeroApartAndInPlaceAcrossStorageBlocks)
{
    TMemPageList pages;
    const auto perBlock = static_cast<int>(TMemPageList::StorageBlockSize / PageCapacity);
    for (int load = 0; load < 2; ++load) {
        pages.Clear();
        std::vector<const TMemPage*> made;
        for (int i = 0; i < 3 * perBlock + 3; ++i) {
            TMemPage& page = pages.NewPage(PageCapacity, static_cast<std::uint32_t>(i));
            made.push_back(&page);
            for (int k = 0; k < PageCapacity; ++k)
                ASSERT_EQ(page.Data[k], 0) << "load " << load << " page " << i << " byte " << k;
            std::fill_n(page.Data, PageCapacity, static_cast<std::uint8_t>(i + 1));
        }
        for (int i = 0; i < pages.Count(); ++i) {
            ASSERT_EQ(pages.GetPage(i), made[static_cast<std::size_t>(i)]);
            ASSERT_EQ(pages.GetPage(i)->Address, static_cast<std::uint32_t>(i));
            ASSERT_EQ(pages.GetPage(i)->Data[PageCapacity - 1], static_cast<std::uint8_t>(i + 1));
        }
    }
    const auto wholeBlock = static_cast<std::int32_t>(TMemPageList::StorageBlockSize);
    const TMemPage& big = pages.NewPage(wholeBlock, 0);
    EXPECT_EQ(big.Data[wholeBlock - 1], 0);
    EXPECT_THROW(pages.NewPage(wholeBlock + 1, 0), std::invalid_argument);
    EXPECT_THROW(pages.NewPage(0, 0), std::invalid_argument);
}

} // namespace
