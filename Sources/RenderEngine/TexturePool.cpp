/*
 * Lends out pixel buffers and takes them back, keeping idle ones in a stack per width, height and
 * format. Checkout and return adjust the idle byte total together with the stacks under one mutex,
 * so the bound tested on return matches what is held.
 */
#include "RenderEngine/TexturePool.h"

namespace RenderEngine {

using Platform::Imaging::PixelBuffer;

std::unique_ptr<PixelBuffer> TexturePool::checkout(int width, int height, Platform::Imaging::PixelFormat format) {
    if (width <= 0 || height <= 0) return nullptr;
    {
        std::lock_guard lock(mutex_);
        const auto found = available_.find(Key{width, height, format});
        // A key stays in the map after its last buffer is taken, so an existing entry may be
        // empty.
        if (found != available_.end() && !found->second.empty()) {
            std::unique_ptr<PixelBuffer> buffer = std::move(found->second.back());
            found->second.pop_back();
            idleBytes_ -= buffer->byteCount();
            return buffer;
        }
        ++created_;
    }
    return std::make_unique<PixelBuffer>(width, height, format);  // allocated outside the lock
}

void TexturePool::returnTexture(std::unique_ptr<PixelBuffer> buffer) {
    if (!buffer || !buffer->data()) return;
    std::lock_guard lock(mutex_);
    auto& idle = available_[Key{buffer->width(), buffer->height(), buffer->format()}];
    // A refused buffer is freed with the parameter that owns it.
    if (idle.size() >= maxPoolSize || idleBytes_ + buffer->byteCount() > maxIdleBytes_) return;
    // The size is added before the move, which leaves the pointer null.
    idleBytes_ += buffer->byteCount();
    idle.push_back(std::move(buffer));
}

void TexturePool::drain() {
    std::lock_guard lock(mutex_);
    available_.clear();
    idleBytes_ = 0;
}

std::size_t TexturePool::idleCount() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [key, idle] : available_) count += idle.size();
    return count;
}

std::size_t TexturePool::idleBytes() const {
    std::lock_guard lock(mutex_);
    return idleBytes_;
}

std::uint64_t TexturePool::createdCount() const {
    std::lock_guard lock(mutex_);
    return created_;
}

}  // namespace RenderEngine
