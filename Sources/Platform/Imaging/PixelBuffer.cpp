/*
 * Sizes, allocates and frees pixel memory. Both constructors clamp negative dimensions to zero,
 * derive the packed row stride from the format, and then allocate, since byteCount() reads that
 * stride. The deleter carried by the owning pointer remembers where the memory came from, so a
 * moved buffer still releases it to the right place.
 */
#include "Platform/Imaging/PixelBuffer.h"

#include <cstdlib>
#include <new>

#include "Platform/Core/KeptBlocks.h"

namespace Platform::Imaging {

int bytesPerPixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::bgra8:
    case PixelFormat::rgba8:
        return 4;
    case PixelFormat::r8:
        return 1;
    case PixelFormat::rgba16:
    case PixelFormat::rgbaHalf:
        return 8;
    case PixelFormat::rgbaFloat:
        return 16;
    }
    return 4;
}

namespace {

// Serves as both the address alignment and the size step, as aligned_alloc expects a size that is
// a multiple of the alignment. A request of 100 bytes becomes (163 / 64 + 1) × 64 = 192, and one
// of 0 bytes still becomes 64.
constexpr std::size_t alignment = 64;

// The bytes a buffer of `byteCount` asks for: whole 64-byte lines and one more, so vector code may read a little
// past the last pixel.
std::size_t allocationSize(std::size_t byteCount) { return ((byteCount + alignment - 1) / alignment + 1) * alignment; }

}  // namespace

void PixelMemoryRelease::operator()(std::uint8_t* p) const {
    if (pool) pool->release({p, bytes});
    else std::free(p);
}

PixelBuffer::PixelBuffer(int width, int height, PixelFormat format, AlphaMode alphaMode)
    : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0), format_(format), alphaMode_(alphaMode) {
    bytesPerRow_ = std::ptrdiff_t(width_) * bytesPerPixel(format);
    auto* memory = static_cast<std::uint8_t*>(std::aligned_alloc(alignment, allocationSize(byteCount())));
    if (memory == nullptr) throw std::bad_alloc();
    bytes_.reset(memory);
}

PixelBuffer::PixelBuffer(int width, int height, PixelFormat format, AlphaMode alphaMode, Core::KeptBlockPool& pool)
    : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0), format_(format), alphaMode_(alphaMode) {
    bytesPerRow_ = std::ptrdiff_t(width_) * bytesPerPixel(format);
    // The deleter keeps block.bytes, the size the pool reported, because release needs the block's
    // own size and not byteCount().
    const Core::KeptBlock block = pool.acquire(Core::keptBlockSize(allocationSize(byteCount())));
    if (block.data == nullptr) throw std::bad_alloc();
    bytes_ = {static_cast<std::uint8_t*>(block.data), PixelMemoryRelease{&pool, block.bytes}};
}

PixelBufferView PixelBuffer::view() { return {bytes_.get(), width_, height_, bytesPerRow_, format_, alphaMode_}; }

ConstPixelBufferView PixelBuffer::view() const {
    return {bytes_.get(), width_, height_, bytesPerRow_, format_, alphaMode_};
}

}  // namespace Platform::Imaging
