// The two buffers of a byte stream that a helper thread reads into or writes from.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// The buffer a stream's owner reads from or fills (in use), and, once a helper thread takes part,
// the spare one that the helper reads into or writes from meanwhile; the two trade places at each
// hand-over. Nothing here is shared between threads: the stream decides who touches what.
class TStreamBuffers {
public:
    static constexpr std::size_t BufferSize = 256 * 1024;
    // With helper threads, a stream's buffers grow to GrowthFactor times their size once
    // GrowthAfter buffers of it have passed (8 MiB at BufferSize).
    static constexpr std::size_t GrowthFactor = 4;
    static constexpr std::size_t GrowthAfter = 32;
    // For tests: streams opened from now on use buffers of this many bytes (at least 16) instead
    // of BufferSize, so that small files cross many buffers and start the helper threads; 0
    // restores BufferSize.
    static void SetBufferSizeForTests(std::size_t bytes) noexcept;

    // Makes the buffer in use ready for a stream that opens, before it opens anything: a buffer
    // that cannot be had then leaves nothing behind. The size is taken anew for each open, so
    // that a test's choice applies from the next stream on; a buffer of that size is kept from
    // the stream before, grown ones are not. The spare is made when a helper starts.
    void Allocate();

    char* InUse() const { return InUseBuffer.get(); }
    std::size_t InUseCapacity() const { return InUseSize; }
    char* Spare() const { return SpareBuffer.get(); }
    std::size_t SpareCapacity() const { return SpareSize; }

    // Makes the spare, as large as the buffer in use, unless there is one.
    void MakeSpare();
    // Large streams pass many buffers: once GrowthAfter buffers have passed, the spare is
    // replaced by one GrowthFactor times larger, and the other follows at the next hand-over, so
    // that the helper is handed work a quarter as often. Small files keep small buffers, which
    // cost less to touch for the first time. A larger buffer that cannot be had leaves things as
    // they were.
    void GrowSpare(std::uint64_t passed) noexcept;
    // The spare becomes the buffer in use, and the other way round.
    void Swap() noexcept;
    // Doubles the buffer in use, whose every byte is kept.
    void DoubleInUse();

private:
    static std::atomic<std::size_t> TestBufferSize;
    std::size_t BaseSize = 0; // of the buffers a stream starts with
    std::unique_ptr<char[]> InUseBuffer;
    std::size_t InUseSize = 0;
    std::unique_ptr<char[]> SpareBuffer;
    std::size_t SpareSize = 0;
};
