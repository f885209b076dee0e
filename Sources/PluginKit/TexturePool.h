#pragma once
// PluginKit::TexturePool: the plug-ins' pool, separate from RenderEngine::TexturePool (the compositor's); the two
// share no buffers and do not know of each other.
//
// Reusable image buffers for plug-in processing, kept by exact size and pixel format
// (this host renders on the CPU, so its "textures" are pixel buffers in main memory).
//
// `checkout` hands out the buffer of that key returned last (last in, first out) and makes a new one only when
// none is idle; `checkin` takes any buffer back under its own size and format. Nothing limits how many idle
// buffers a key holds; `drain` releases them all. Safe from any thread: each operation holds the pool's lock.

#include "Platform/Imaging/PixelBuffer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace PluginKit {

class TexturePool {
public:
    /// A pool that makes buffers when it has none idle (`allocates`), or one that only hands out what was
    /// returned to it.
    explicit TexturePool(bool allocates = true);

    /// An idle buffer of exactly this size and format, else a new one; null when the size is not positive, the
    /// pool does not allocate, or the memory cannot be had.
    std::shared_ptr<Platform::Imaging::PixelBuffer> checkout(int width, int height,
                                                             Platform::Imaging::PixelFormat format);
    /// Takes a buffer back (null is ignored).
    void checkin(std::shared_ptr<Platform::Imaging::PixelBuffer> buffer);
    /// Releases every idle buffer.
    void drain();

    /// How many buffers the pool has made so far.
    std::uint64_t allocationCount() const;
    /// How many buffers are idle in the pool.
    std::size_t idleCount() const;

private:
    using Key = std::tuple<int, int, Platform::Imaging::PixelFormat>;

    const bool allocates_;
    mutable std::mutex mutex_;
    std::map<Key, std::vector<std::shared_ptr<Platform::Imaging::PixelBuffer>>> pool_;
    std::uint64_t allocations_ = 0;
};

}  // namespace PluginKit
