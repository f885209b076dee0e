/*
 * Recycles pixel buffers through one map of stacks, keyed by width, height and format and guarded
 * by one mutex. Checkout moves a pointer out of its stack and checkin moves one in, so the pool
 * keeps no list of the buffers in use.
 */
#include "PluginKit/TexturePool.h"

#include <new>
#include <utility>

namespace PluginKit {

using Platform::Imaging::PixelBuffer;
using Platform::Imaging::PixelFormat;

TexturePool::TexturePool(bool allocates) : allocates_(allocates) {}

std::shared_ptr<PixelBuffer> TexturePool::checkout(int width, int height, PixelFormat format) {
    const std::scoped_lock lock(mutex_);
    // A stack that has been emptied stays in the map until drain, so finding the key is not
    // enough: back() on an empty vector is undefined.
    if (const auto it = pool_.find({width, height, format}); it != pool_.end() && !it->second.empty()) {
        auto buffer = std::move(it->second.back());
        it->second.pop_back();
        return buffer;
    }
    if (!allocates_ || width <= 0 || height <= 0) return nullptr;
    try {
        auto buffer = std::make_shared<PixelBuffer>(width, height, format);
        // Counted after construction succeeds, so a failed allocation leaves the total unchanged.
        ++allocations_;
        return buffer;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void TexturePool::checkin(std::shared_ptr<PixelBuffer> buffer) {
    if (!buffer) return;
    // The key must be built before the pointer is moved from below.
    const Key key{buffer->width(), buffer->height(), buffer->format()};
    const std::scoped_lock lock(mutex_);
    pool_[key].push_back(std::move(buffer));
}

void TexturePool::drain() {
    const std::scoped_lock lock(mutex_);
    pool_.clear();
}

std::uint64_t TexturePool::allocationCount() const {
    const std::scoped_lock lock(mutex_);
    return allocations_;
}

std::size_t TexturePool::idleCount() const {
    const std::scoped_lock lock(mutex_);
    std::size_t count = 0;
    for (const auto& [key, buffers] : pool_) count += buffers.size();
    return count;
}

}  // namespace PluginKit
