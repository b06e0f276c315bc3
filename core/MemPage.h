// The memory image: the runs of bytes of a loaded file, cut into pages, in input order.
#pragma once

#include "runtime/OsSystem.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// The most data bytes a record holds. The page assembly takes no page capacity below it.
inline constexpr std::int32_t LargestRecord = 255;

// Capacity of every page the loaders make.
inline constexpr std::int32_t PageCapacity = 1024;

// One block of consecutive bytes with its base address. Byte i holds the content of address
// Address + i; only the first Used bytes are data. The bytes belong to the list that made the page
// (TMemPageList::NewPage): past Used they stay zero and are never written out.
//
// Small on purpose: a loaded image of 1 GiB has a million pages, and every byte a page record
// takes besides its data counts against the memory a conversion may use.
struct TMemPage {
    std::uint8_t* Data = nullptr;
    std::uint32_t Address = 0;
    std::int32_t Used = 0;
};

class TWorker;

// An owning list of pages that keeps the order in which they were added.
class TMemPageList {
public:
    TMemPageList();
    // The pages and their storage move; each list keeps its own helper.
    TMemPageList(TMemPageList&& other);
    TMemPageList& operator=(TMemPageList&& other);
    ~TMemPageList();

    // Frees every page and the storage of their bytes.
    void Clear();
    // Appends a new page of `capacity` zero bytes (1 to StorageBlockSize) at `address` and answers
    // it; it stays where it is until Clear or the list's end. The bytes are taken from storage that
    // the list keeps: a loaded image has tens of thousands of pages, and an allocation for each,
    // made and freed one by one, was a visible part of a conversion's time. Any other capacity is
    // refused with std::invalid_argument.
    TMemPage& NewPage(std::int32_t capacity, std::uint32_t address);
    // Removes the last page, one that was made and is not to be kept; its bytes are not reused.
    void DropLastPage() noexcept;
    std::int32_t Count() const;
    // The page at a 0-based index, or nullptr when the index is out of range.
    const TMemPage* GetPage(std::int32_t index) const;

    // The storage is taken from the system in blocks of this many bytes, each one huge page where
    // the system has them: filling an image then costs a fault per 2 MiB instead of per 4 KiB,
    // which was the largest single cost of loading a large file.
    static constexpr std::size_t StorageBlockSize = OsSystem::HugePageSize;

private:
    struct TFree {
        void operator()(std::uint8_t* block) const noexcept;
    };

    std::uint8_t* TakeStorage(std::size_t size);
    std::uint8_t* TakeStorageBlock();
    void PrepareNextBlock();
    void DropPreparedBlock() noexcept;

    // A deque keeps every page in place as it grows, and holds them without a heap object each.
    std::deque<TMemPage> Pages;
    std::vector<std::unique_ptr<std::uint8_t, TFree>> Storage;
    std::size_t StorageUsed = StorageBlockSize; // in the last block
    // Once an image needs a second block it is likely to need more: from then on a helper thread
    // takes the next block from the system and touches each of its pages while this one is
    // filled, so that the system's zeroing of fresh memory, which costs about as much as decoding
    // the input, runs beside the loading.
    std::unique_ptr<TWorker> Preparer;
    std::uint8_t* Prepared = nullptr; // the block the Preparer made; read only after its Wait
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
