#include "Platform/Imaging/PixelBuffer.h"

#include <cstdlib>
#include <new>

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

void PixelBuffer::AlignedFree::operator()(std::uint8_t* p) const { std::free(p); }

PixelBuffer::PixelBuffer(int width, int height, PixelFormat format, AlphaMode alphaMode)
    : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0), format_(format), alphaMode_(alphaMode) {
    bytesPerRow_ = std::ptrdiff_t(width_) * bytesPerPixel(format);
    constexpr std::size_t alignment = 64;
    const std::size_t size = ((byteCount() + alignment - 1) / alignment + 1) * alignment;
    auto* memory = static_cast<std::uint8_t*>(std::aligned_alloc(alignment, size));
    if (memory == nullptr) throw std::bad_alloc();
    bytes_.reset(memory);
}

PixelBufferView PixelBuffer::view() { return {bytes_.get(), width_, height_, bytesPerRow_, format_, alphaMode_}; }

ConstPixelBufferView PixelBuffer::view() const {
    return {bytes_.get(), width_, height_, bytesPerRow_, format_, alphaMode_};
}

}  // namespace Platform::Imaging
