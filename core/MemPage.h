// The memory image: the runs of bytes of a loaded file, cut into pages, in input order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Capacity of every page the loaders make. It must stay above 255, the largest record, so that
// a record never commits more than one page.
inline constexpr std::int32_t PageCapacity = 1024;

// One block of consecutive bytes with its base address. Byte i holds the content of address
// Address + i; only the first Used bytes are data, the rest stay zero and are never written out.
class TMemPage {
public:
    explicit TMemPage(std::int32_t capacity);
    TMemPage(const TMemPage&) = delete;
    TMemPage& operator=(const TMemPage&) = delete;

    std::int32_t GetSize() const { return Size; }

    const std::int32_t Size;
    std::unique_ptr<std::uint8_t[]> Data;
    std::uint32_t Address = 0;
    std::int32_t Used = 0;
};

// An owning list of pages that keeps the order in which they were added.
class TMemPageList {
public:
    void Clear();
    // Appends page; the list owns it from now on.
    void Add(std::unique_ptr<TMemPage> page);
    std::int32_t Count() const;
    // The page at a 0-based index, or nullptr when the index is out of range.
    TMemPage* GetPage(std::int32_t index) const;

private:
    std::vector<std::unique_ptr<TMemPage>> Pages;
};

// Turns the data records of a file, fed in file order, into pages of a TMemPageList.
//
// A record that continues the open page is appended to it; one that does not (a gap, an overlap,
// a step back) commits the open page and opens a new one; a record that overflows the page fills
// it, commits it and carries on in a new page. A full page is committed at once and never
// reopened. Contiguity is judged on the record addresses as fed, without wrap-around at 2^32.
// At its commit, a page gets the current Extension added to its address (modulo 2^32), so a
// loader that changes its extension must close the open page first.
class TPageAssembler {
public:
    TPageAssembler(TMemPageList& pages, std::int32_t capacity);

    // Empties the list and forgets any open page: the start of a load.
    void Start();
    void Feed(std::uint32_t address, std::int32_t count, const std::uint8_t* data);
    // Commits the open page, if any, with what it holds so far.
    void ClosePage();
    // The end of the input: commits the open page, if any.
    void Finish() { ClosePage(); }

    std::uint32_t Extension = 0;

private:
    void Open(std::uint32_t address);
    void Place(const std::uint8_t* data, std::int32_t count);
    void Commit();

    TMemPageList& Pages;
    const std::int32_t Capacity;
    std::unique_ptr<TMemPage> OpenPage;
    std::int32_t Fill = 0;
};
