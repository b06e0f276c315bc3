// The memory image: the runs of bytes of a loaded file, cut into pages, in input order.
#pragma once

#include "runtime/BlockArena.h"

#include <cstddef>
#include <cstdint>
#include <deque>

// The most data bytes a record holds. The page assembly takes no page capacity below it.
inline constexpr std::int32_t LargestRecord = 255;

// Capacity of every page the loaders make.
inline constexpr std::int32_t PageCapacity = 1024;

// One block of consecutive bytes with its base address. Byte i holds the content of address
// Address + i, for i below Used. The bytes belong to the list that made the page
// (TMemPageList::NewPage).
//
// Small on purpose: a loaded image of 1 GiB has a million pages, and every byte a page record
// takes besides its data counts against the memory a conversion may use.
struct TMemPage {
    std::uint8_t* Data = nullptr;
    std::uint32_t Address = 0;
    std::int32_t Used = 0;
};

// An owning list of pages that keeps the order in which they were added.
//
// The pages' bytes come from a block arena, end to end: a loaded image has tens of thousands of
// pages, and an allocation for each, made and freed one by one, was a visible part of a
// conversion's time. A page is given room for its whole capacity while it is filled, and keeps only
// what it holds once it is complete (TrimLastPage), so that an image of many small separate blocks
// takes memory in proportion to its data, not to its number of pages times their capacity.
class TMemPageList {
public:
    // Frees every page and the storage of their bytes.
    void Clear();
    // Appends a new page of `capacity` zero bytes (1 to StorageBlockSize) at `address` and answers
    // it; it stays where it is until Clear or the list's end. Any other capacity is refused with
    // std::invalid_argument.
    TMemPage& NewPage(std::int32_t capacity, std::uint32_t address);
    // Gives back the last page's storage past its Used bytes, which must not have been written:
    // the page is complete and never grows again.
    void TrimLastPage() noexcept;
    // Removes the last page, one that was made and is not to be kept; its bytes are not reused.
    void DropLastPage() noexcept;
    std::int32_t Count() const;
    // The page at a 0-based index, or nullptr when the index is out of range.
    const TMemPage* GetPage(std::int32_t index) const;

    // The largest capacity of a page: one block of the arena.
    static constexpr std::size_t StorageBlockSize = TBlockArena::BlockSize;

private:
    // A deque keeps every page in place as it grows, and holds them without a heap object each.
    std::deque<TMemPage> Pages;
    TBlockArena Storage;
    std::int32_t LastCapacity = 0; // of the last page, while its storage can still be trimmed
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
// holds at most LargestRecord bytes. Both are checked, and the capacity must fit a storage block;
// a breach is refused with std::invalid_argument before anything changes.
class TPageAssembler {
public:
    TPageAssembler(TMemPageList& pages, std::int32_t capacity);
    TPageAssembler(const TPageAssembler&) = delete;
    TPageAssembler& operator=(const TPageAssembler&) = delete;
    // A page still open, as when a load stops at a failing line, is dropped: the list keeps the
    // committed pages only.
    ~TPageAssembler();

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
    TMemPage* OpenPage = nullptr; // the list's last page while it is open
    std::int32_t Fill = 0;
    std::uint32_t Extension = 0;
};
