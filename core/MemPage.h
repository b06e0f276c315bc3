// The memory image: the runs of bytes of a loaded file, cut into pages, in input order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The most data bytes a record holds. The page assembly takes no page capacity below it.
inline constexpr std::int32_t LargestRecord = 255;

// Capacity of every page the loaders make.
inline constexpr std::int32_t PageCapacity = 1024;

// Releases a page's bytes: a page that holds its own frees them; one whose bytes belong to the
// storage of its list (see TMemPageList::NewPage) leaves them to the list.
struct TPageBytesRelease {
    bool Owned = true;
    void operator()(std::uint8_t* bytes) const noexcept
    {
        if (Owned)
            delete[] bytes;
    }
};

// One block of consecutive bytes with its base address. Byte i holds the content of address
// Address + i; only the first Used bytes are data, the rest stay zero and are never written out.
class TMemPage {
public:
    // A page with capacity zero bytes of its own.
    explicit TMemPage(std::int32_t capacity);
    // A page on the capacity zero bytes at bytes, which belong to storage that outlives the page.
    TMemPage(std::int32_t capacity, std::uint8_t* bytes);
    TMemPage(const TMemPage&) = delete;
    TMemPage& operator=(const TMemPage&) = delete;

    std::int32_t GetSize() const { return Size; }

    const std::int32_t Size;
    std::unique_ptr<std::uint8_t[], TPageBytesRelease> Data;
    std::uint32_t Address = 0;
    std::int32_t Used = 0;
};

// An owning list of pages that keeps the order in which they were added.
class TMemPageList {
public:
    // Frees every page, and the storage of the pages made by NewPage.
    void Clear();
    // Appends page; the list owns it from now on.
    void Add(std::unique_ptr<TMemPage> page);
    std::int32_t Count() const;
    // The page at a 0-based index, or nullptr when the index is out of range.
    TMemPage* GetPage(std::int32_t index) const;

    // A new page of capacity zero bytes, taken from storage that the list keeps until Clear or
    // its end: a loaded image has tens of thousands of pages, and an allocation for each, made
    // and freed one by one, was a visible part of a conversion's time. The page is meant for this
    // list (Add); one that is dropped instead must go before the list is cleared.
    std::unique_ptr<TMemPage> NewPage(std::int32_t capacity);

    // The storage is taken in blocks of this many bytes.
    static constexpr std::size_t StorageBlockSize = 1024 * 1024;

private:
    struct TFree {
        void operator()(std::uint8_t* block) const noexcept;
    };

    std::vector<std::unique_ptr<TMemPage>> Pages;
    std::vector<std::unique_ptr<std::uint8_t, TFree>> Storage;
    std::size_t StorageUsed = StorageBlockSize; // in the last block
};

// Turns the data records of a file, fed in file order, into pages of a TMemPageList.
//
// A record that continues the open page is appended to it; one that does not (a gap, an overlap,
// a step back) commits the open page and opens a new one; a record that overflows the page fills
// it, commits it and carries on in a new page. A full page is committed at once and never
// reopened. Contiguity is judged on the record addresses as fed, without wrap-around at 2^32.
// At its commit, a page gets the address extension in force added to its address (modulo 2^32);
// the extension changes only together with a commit of the open page (ChangeExtension), so each
// page gets the extension its records were read under.
//
// A page never holds more than its capacity: the capacity is at least LargestRecord, so that a
// record commits at most one page and the rest of a split always fits in the next, and a record
// holds at most LargestRecord bytes. Both are checked; a breach is refused with
// std::invalid_argument before anything changes.
class TPageAssembler {
public:
    TPageAssembler(TMemPageList& pages, std::int32_t capacity);

    // Empties the list and forgets any open page: the start of a load.
    void Start();
    // A data record of count bytes (0 to LargestRecord) at address.
    void Feed(std::uint32_t address, std::int32_t count, const std::uint8_t* data);
    // Commits the open page, if any, with what it holds so far.
    void ClosePage();
    // Commits the open page, if any, under the extension in force, then makes extension the one
    // that the pages committed from now on get: what an extended address record does. 0 until
    // the first change.
    void ChangeExtension(std::uint32_t extension);
    // The end of the input: commits the open page, if any.
    void Finish() { ClosePage(); }

private:
    void Open(std::uint32_t address);
    void Place(const std::uint8_t* data, std::int32_t count);
    void Commit();

    TMemPageList& Pages;
    const std::int32_t Capacity;
    std::unique_ptr<TMemPage> OpenPage;
    std::int32_t Fill = 0;
    std::uint32_t Extension = 0;
};
