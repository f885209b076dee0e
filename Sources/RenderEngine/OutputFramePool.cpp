#include "RenderEngine/OutputFramePool.h"

#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

namespace RenderEngine {
namespace {

constexpr std::size_t alignment = 64;
constexpr std::size_t keptBuffers = 6;

void freeBytes(std::uint8_t* bytes) { ::operator delete[](bytes, std::align_val_t(alignment)); }

int bytesPerPixel(Platform::Media::PixelFormat format) {
    return format == Platform::Media::PixelFormat::rgbaHalf ? 8 : 4;
}

}  // namespace

struct OutputFramePool::Storage {
    std::mutex mutex;
    std::size_t bufferSize = 0;  ///< size of the kept buffers; a new size drops them
    std::vector<std::uint8_t*> free;

    ~Storage() {
        for (std::uint8_t* bytes : free) freeBytes(bytes);
    }

    std::uint8_t* take(std::size_t size) {
        {
            std::lock_guard lock(mutex);
            if (size != bufferSize) {
                for (std::uint8_t* bytes : free) freeBytes(bytes);
                free.clear();
                bufferSize = size;
            }
            if (!free.empty()) {
                std::uint8_t* bytes = free.back();
                free.pop_back();
                return bytes;
            }
        }
        return static_cast<std::uint8_t*>(::operator new[](size, std::align_val_t(alignment)));
    }

    void giveBack(std::uint8_t* bytes, std::size_t size) {
        {
            std::lock_guard lock(mutex);
            if (size == bufferSize && free.size() < keptBuffers) {
                free.push_back(bytes);
                return;
            }
        }
        freeBytes(bytes);
    }
};

OutputFramePool::OutputFramePool() : storage_(std::make_shared<Storage>()) {}

Platform::Media::VideoFrame OutputFramePool::frame(Platform::Media::PixelFormat format, int width, int height) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("A video frame needs a positive size");
    if (!Platform::Media::isRgb(format)) throw std::invalid_argument("The frame pool holds RGB frames only");
    const int stride = static_cast<int>((static_cast<std::size_t>(width) * bytesPerPixel(format) + alignment - 1) /
                                        alignment * alignment);
    const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    std::uint8_t* bytes = storage_->take(size);
    // The memory returns to the pool, if the pool still exists, when the last frame copy lets go of it.
    std::shared_ptr<const void> owner(bytes, [pool = std::weak_ptr<Storage>(storage_), size](const void* pointer) {
        auto* data = static_cast<std::uint8_t*>(const_cast<void*>(pointer));
        if (const auto storage = pool.lock()) storage->giveBack(data, size);
        else freeBytes(data);
    });
    return Platform::Media::VideoFrame(format, width, height, {{{bytes, stride}, {}, {}}}, std::move(owner));
}

}  // namespace RenderEngine
