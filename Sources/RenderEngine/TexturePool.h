#pragma once
// RenderEngine::TexturePool: the compositor's pool. PluginKit::TexturePool is a separate pool for plug-ins; the two
// share no buffers and do not know of each other.
//
// TexturePool: imaging buffers handed out by size and pixel format and taken back for reuse, so that steady
// rendering does not allocate a buffer per frame. At most `maxPoolSize` idle buffers are kept per size and
// format (and at most `maxIdleBytes` in all); the last buffer returned is the first handed out again. A buffer
// handed out is the caller's until it gives it back; its pixels are whatever the last user left.
//
// Thread-safe (one mutex).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "Platform/Imaging/PixelBuffer.h"

namespace RenderEngine {

class TexturePool {
public:
    static constexpr std::size_t maxPoolSize = 32;
    /// 512 MiB of idle buffers: 64 frames of 1080p in 8-bit BGRA.
    static constexpr std::size_t defaultMaxIdleBytes = std::size_t{512} << 20;

    explicit TexturePool(std::size_t maxIdleBytes = defaultMaxIdleBytes) : maxIdleBytes_(maxIdleBytes) {}

    /// An idle buffer of that size and format, or a new one; nothing for a size that is not positive.
    std::unique_ptr<Platform::Imaging::PixelBuffer> checkout(int width, int height,
                                                             Platform::Imaging::PixelFormat format);
    /// Keeps `buffer` for reuse, or drops it when its key already holds `maxPoolSize` idle buffers or it would
    /// take the pool over its byte bound.
    void returnTexture(std::unique_ptr<Platform::Imaging::PixelBuffer> buffer);
    /// Forgets every idle buffer.
    void drain();

    std::size_t idleCount() const;
    std::size_t idleBytes() const;
    /// Buffers made because none was idle, since construction.
    std::uint64_t createdCount() const;

private:
    using Key = std::tuple<int, int, Platform::Imaging::PixelFormat>;
    const std::size_t maxIdleBytes_;
    mutable std::mutex mutex_;
    std::map<Key, std::vector<std::unique_ptr<Platform::Imaging::PixelBuffer>>> available_;
    std::size_t idleBytes_ = 0;
    std::uint64_t created_ = 0;
};

}  // namespace RenderEngine
