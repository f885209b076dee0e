#pragma once
// Reuse of large memory blocks across drawings (a title's text layers and masks). Fresh memory costs a page fault per
// 4 KiB on first touch, which for a title drawn anew every frame costs more than the drawing; released blocks are kept
// (up to a limit) and handed out again to the next request that needs as much. The kept blocks are an idle reserve
// (Platform::Core::IdleReserves): once nothing has asked for a block during a while, they are freed.

#include <cstddef>

namespace Platform::Core {

/// Blocks smaller than this come from the allocator's own caches: they are neither kept nor rounded.
inline constexpr std::size_t smallestKeptBlock = std::size_t(1) << 18;  // 256 KiB

/// The size to ask for `bytes` so that requests growing a little at a time (a title growing frame after frame)
/// fit a block kept from an earlier one: large sizes rounded up to the next eighth of a power of two.
std::size_t keptBlockSize(std::size_t bytes);

struct KeptBlock {
    void* data = nullptr;
    std::size_t bytes = 0;  ///< its whole size, at least the size asked for
};

/// Blocks kept for reuse by one kind of work. Never destroyed (its blocks may come back at exit): make it once, with
/// `new`, and keep it.
class KeptBlockPool {
public:
    struct Options {
        std::size_t smallestKept;  ///< smaller blocks go back to the allocator
        std::size_t limit;         ///< beyond this many kept bytes the oldest go
        bool outgrownGiveWay;      ///< a request no block fits lets go of one it has outgrown
        /// A request no block fits gets a block twice as large as it asks: when the blocks of growing requests come
        /// back some requests later (pictures a cache holds for a while), they still fit the requests of then. Pages
        /// never touched cost no memory, and fresh pages are dear: each faults on first touch.
        bool freshWithHeadroom = false;
    };
    explicit KeptBlockPool(const Options& options);
    KeptBlockPool(const KeptBlockPool&) = delete;
    KeptBlockPool& operator=(const KeptBlockPool&) = delete;

    /// A 64-byte aligned block of at least `bytes` (contents undefined): a kept one when one fits without wasting
    /// more than half of it. Null data when memory runs out.
    KeptBlock acquire(std::size_t bytes);
    void release(const KeptBlock& block);
    std::size_t keptBytes() const;

private:
    class Pool;
    Pool* pool_;
};

/// From the text layers' pool (outgrown blocks give way, fresh ones have room to grow).
/// A 64-byte aligned block of at least `bytes` (contents undefined): a kept one when one fits without wasting
/// more than half of it. Null data when memory runs out.
KeptBlock acquireBlock(std::size_t bytes);
/// Gives back a block from acquireBlock.
void releaseBlock(const KeptBlock& block);
/// The bytes of the released blocks kept for later requests.
std::size_t keptBlockBytes();

}  // namespace Platform::Core
