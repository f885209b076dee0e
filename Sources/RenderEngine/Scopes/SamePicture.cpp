/*
 * Compares two frames from the cheapest test to the dearest: emptiness, then format, size and
 * colour, then the planes in turn. planeShape gives the bytes per row and the rows that hold
 * pixels, and samePlane compares just those, so padding at the end of a row does not affect the
 * answer.
 */
#include "RenderEngine/Scopes/SamePicture.h"

#include <cstddef>
#include <cstring>

#include "Platform/Media/PixelFormat.h"

namespace RenderEngine {

using Platform::Media::PixelFormat;
using Platform::Media::VideoFrame;

namespace {

struct PlaneShape {
    std::size_t bytesPerRow = 0;
    int rows = 0;
};

// The bytes of one row and the rows of plane `index` of a frame of this format and size.
PlaneShape planeShape(PixelFormat format, int width, int height, int index) {
    using namespace Platform::Media;
    const auto w = static_cast<std::size_t>(width);
    switch (format) {
    case PixelFormat::rgba8:
    case PixelFormat::bgra8:
        return {4 * w, height};
    case PixelFormat::rgba64:
    case PixelFormat::rgbaHalf:
        return {8 * w, height};
    case PixelFormat::nv12:
        if (index == 0) return {w, height};
        // Interleaved chroma has two bytes per pair of columns, odd sizes rounding up: a 5 × 3
        // frame has rows of 6 bytes, 2 of them.
        return {2 * ((w + 1) / 2), (height + 1) / 2};
    default:
        break;
    }
    // Components deeper than 8 bits take two bytes each.
    const std::size_t sampleBytes = bitsPerComponent(format) > 8 ? 2 : 1;
    // Luma and alpha are full size; the chroma planes may be halved in either direction.
    if (index == 0 || index == 3) return {sampleBytes * w, height};
    return {sampleBytes * (hasHalfWidthChroma(format) ? (w + 1) / 2 : w),
            hasHalfHeightChroma(format) ? (height + 1) / 2 : height};
}

bool samePlane(const VideoFrame::Plane& a, const VideoFrame::Plane& b, PlaneShape shape) {
    // The caller has already matched format and size, so the same address and stride mean the same
    // bytes, and no row is read.
    if (a.data == b.data && a.stride == b.stride) return true;
    if (!a.data || !b.data) return false;
    for (int row = 0; row < shape.rows; ++row)
        if (std::memcmp(a.data + static_cast<std::ptrdiff_t>(row) * a.stride,
                        b.data + static_cast<std::ptrdiff_t>(row) * b.stride, shape.bytesPerRow) != 0)
            return false;
    return true;
}

}  // namespace

bool samePicture(const VideoFrame& a, const VideoFrame& b) {
    // An empty frame matches nothing, not even another empty one.
    if (a.isEmpty() || b.isEmpty()) return false;
    if (a.format() != b.format() || a.width() != b.width() || a.height() != b.height() || !(a.color == b.color))
        return false;
    for (int i = 0; i < Platform::Media::planeCount(a.format()); ++i)
        if (!samePlane(a.plane(i), b.plane(i), planeShape(a.format(), a.width(), a.height(), i))) return false;
    return true;
}

}  // namespace RenderEngine
