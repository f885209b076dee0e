/*
 * Lays out each video frame in one aligned block of memory and recycles the block through a free
 * list. A request is checked, its strides and plane offsets are worked out, and a block of the
 * total size is taken from the shared storage. The frame then owns that block through a shared
 * pointer whose deleter passes it back. The deleter holds the storage weakly, so a frame may
 * outlive the pool.
 */
#include "RenderEngine/OutputFramePool.h"

#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#include "Platform/Core/IdleReserves.h"

namespace RenderEngine {
namespace {

// Applies to the block's start and to each stride, so every row of every plane begins on a
// multiple of 64 bytes.
constexpr std::size_t alignment = 64;
constexpr std::size_t keptBuffers = 6;

// Must name the same alignment as the allocation in `take`, because aligned `new[]` and `delete[]`
// have to match.
void freeBytes(std::uint8_t* bytes) { ::operator delete[](bytes, std::align_val_t(alignment)); }

int bytesPerPixel(Platform::Media::PixelFormat format) {
    return format == Platform::Media::PixelFormat::rgbaHalf ? 8 : 4;
}

}  // namespace

// The mutex guards all the fields. Every buffer in `free` is exactly `bufferSize` bytes long, so
// any of them can serve the next request of that size.
struct OutputFramePool::Storage final : Platform::Core::IdleReserve {
    std::mutex mutex;
    std::size_t bufferSize = 0;  ///< size of the kept buffers; a new size drops them
    std::vector<std::uint8_t*> free;
    Clock::time_point lastTaken = Clock::now();

    Storage() { Platform::Core::IdleReserves::shared().add(*this); }

    ~Storage() {
        Platform::Core::IdleReserves::shared().remove(*this);
        for (std::uint8_t* bytes : free) freeBytes(bytes);
    }

    // Returns the number of bytes freed, or 0 if a buffer was taken at or after the given time.
    // The list is swapped out under the lock and freed after it, so threads asking for frames do
    // not wait for the deallocation.
    std::size_t releaseIfUnusedSince(Clock::time_point unusedSince) override {
        std::vector<std::uint8_t*> released;
        std::size_t size = 0;
        {
            std::lock_guard lock(mutex);
            if (lastTaken >= unusedSince) return 0;
            released.swap(free);
            size = bufferSize;
        }
        for (std::uint8_t* bytes : released) freeBytes(bytes);
        return released.size() * size;
    }

    std::size_t idleCount() {
        std::lock_guard lock(mutex);
        return free.size();
    }

    std::uint8_t* take(std::size_t size) {
        {
            std::lock_guard lock(mutex);
            lastTaken = Clock::now();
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

    // `size` is the size the buffer was allocated with. A frame from before a size change no
    // longer matches and is freed here.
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
    const bool ycbcr = Platform::Media::isPlanarYCbCr(format);
    const bool wide = Platform::Media::bitsPerComponent(format) > 8;
    if (!Platform::Media::isRgb(format) && !ycbcr)
        throw std::invalid_argument("The frame pool holds RGB and planar Y'CbCr frames only");
    // Rounds up to a multiple of 64: a 1000-pixel row at 4 bytes each is 4000 bytes and gets a
    // stride of 4032.
    const auto aligned = [](std::size_t bytes) {
        return static_cast<int>((bytes + alignment - 1) / alignment * alignment);
    };
    const std::size_t bytesPerSample = wide ? 2 : 1;
    const int stride = aligned(static_cast<std::size_t>(width) * (ycbcr ? bytesPerSample : bytesPerPixel(format)));
    // Odd sizes round up, so a width of 5 has 3 chroma samples and the last column is still
    // covered.
    const int chromaWidth = Platform::Media::hasHalfWidthChroma(format) ? (width + 1) / 2 : width;
    const int chromaStride = ycbcr ? aligned(static_cast<std::size_t>(chromaWidth) * bytesPerSample) : 0;
    const int chromaHeight = Platform::Media::hasHalfHeightChroma(format) ? (height + 1) / 2 : height;
    const std::size_t lumaSize = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const std::size_t chromaSize = static_cast<std::size_t>(chromaStride) * static_cast<std::size_t>(chromaHeight);
    // An alpha plane has the luma's shape and follows the chroma planes.
    const std::size_t alphaSize = Platform::Media::hasAlphaPlane(format) ? lumaSize : 0;
    // For 8-bit 1920x1080 with chroma halved both ways: 2073600 + 2 * 518400 = 3110400 bytes.
    const std::size_t size = lumaSize + 2 * chromaSize + alphaSize;
    std::uint8_t* bytes = storage_->take(size);
    // The memory returns to the pool, if the pool still exists, when the last frame copy lets go of it.
    std::shared_ptr<const void> owner(bytes, [pool = std::weak_ptr<Storage>(storage_), size](const void* pointer) {
        auto* data = static_cast<std::uint8_t*>(const_cast<void*>(pointer));
        // The locked pointer keeps the storage alive until `giveBack` returns, even if the pool is
        // destroyed meanwhile.
        if (const auto storage = pool.lock()) storage->giveBack(data, size);
        else freeBytes(data);
    });
    if (!ycbcr)
        return Platform::Media::VideoFrame(format, width, height, {{{bytes, stride}, {}, {}}}, std::move(owner));
    return Platform::Media::VideoFrame(
        format, width, height,
        {{{bytes, stride},
          {bytes + lumaSize, chromaStride},
          {bytes + lumaSize + chromaSize, chromaStride},
          {alphaSize > 0 ? bytes + lumaSize + 2 * chromaSize : nullptr, alphaSize > 0 ? stride : 0}}},
        std::move(owner));
}

std::size_t OutputFramePool::idleBufferCount() const { return storage_->idleCount(); }

}  // namespace RenderEngine
