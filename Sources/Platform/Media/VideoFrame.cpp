/*
 * Lays out the planes of a picture in one zeroed block of memory and wraps them in a frame.
 * `allocate` asks `planeShapes` for each plane's row width and row count, rounds the rows up to
 * the alignment, adds up the sizes, then places the planes one after another. A shared pointer to
 * the block becomes the frame's storage, so the memory is freed with the last frame that shares
 * it.
 */
#include "Platform/Media/VideoFrame.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace Platform::Media {
namespace {

constexpr std::size_t rowAlignment = 64;

int alignedStride(int bytes) {
    // Adding 63 before the division rounds up: 400 bytes become 448, while 448 stays 448.
    return static_cast<int>((static_cast<std::size_t>(bytes) + rowAlignment - 1) / rowAlignment * rowAlignment);
}

struct PlaneShape {
    int bytesPerRow;
    int rows;
};

// Row width in bytes and row count of each plane.
std::array<PlaneShape, 4> planeShapes(PixelFormat format, int width, int height) {
    // Halves round up so that an odd last column or row keeps its chroma sample: a width of 5
    // gives 3, not 2.
    const int halfWidth = (width + 1) / 2;
    const int halfHeight = (height + 1) / 2;
    switch (format) {
    case PixelFormat::yuv420p:
        return {{{width, height}, {halfWidth, halfHeight}, {halfWidth, halfHeight}}};
    case PixelFormat::yuv422p:
        return {{{width, height}, {halfWidth, height}, {halfWidth, height}}};
    case PixelFormat::yuv444p:
        return {{{width, height}, {width, height}, {width, height}}};
    case PixelFormat::yuv420p10:
        return {{{2 * width, height}, {2 * halfWidth, halfHeight}, {2 * halfWidth, halfHeight}}};
    case PixelFormat::yuv422p10:
        return {{{2 * width, height}, {2 * halfWidth, height}, {2 * halfWidth, height}}};
    case PixelFormat::yuv444p10:
    case PixelFormat::yuv444p12:
        return {{{2 * width, height}, {2 * width, height}, {2 * width, height}}};
    case PixelFormat::yuva444p10:
    case PixelFormat::yuva444p12:
    case PixelFormat::yuva444p16:
        return {{{2 * width, height}, {2 * width, height}, {2 * width, height}, {2 * width, height}}};
    case PixelFormat::yuva420p:
        return {{{width, height}, {halfWidth, halfHeight}, {halfWidth, halfHeight}, {width, height}}};
    case PixelFormat::nv12:
        // Both chroma values lie side by side in the second plane: a width of 5 gives rows of 6
        // bytes.
        return {{{width, height}, {2 * halfWidth, halfHeight}, {0, 0}}};
    case PixelFormat::rgba8:
    case PixelFormat::bgra8:
        return {{{4 * width, height}, {0, 0}, {0, 0}}};
    case PixelFormat::rgba64:
    case PixelFormat::rgbaHalf:
        return {{{8 * width, height}, {0, 0}, {0, 0}}};
    }
    return {};
}

// Memory from the aligned `new[]` must go back through a `delete[]` given the same alignment, so
// this type pairs the two. It cannot be copied, since two copies would free the block twice.
struct AlignedBytes {
    explicit AlignedBytes(std::size_t size)
        : data(static_cast<std::uint8_t*>(::operator new[](size, std::align_val_t(rowAlignment)))) {
        std::memset(data, 0, size);
    }
    AlignedBytes(const AlignedBytes&) = delete;
    AlignedBytes& operator=(const AlignedBytes&) = delete;
    ~AlignedBytes() { ::operator delete[](data, std::align_val_t(rowAlignment)); }
    std::uint8_t* data;
};

}  // namespace

VideoFrame::VideoFrame(PixelFormat format, int width, int height, const Planes& planes,
                       std::shared_ptr<const void> storage)
    : format_(format), width_(width), height_(height), planes_(planes), storage_(std::move(storage)) {}

VideoFrame VideoFrame::allocate(PixelFormat format, int width, int height) {
    if (width <= 0 || height <= 0) throw std::invalid_argument("A video frame needs a positive size");
    const auto shapes = planeShapes(format, width, height);
    std::array<int, 4> strides{};
    std::size_t total = 0;
    for (int i = 0; i < planeCount(format); ++i) {
        strides[i] = alignedStride(shapes[i].bytesPerRow);
        total += static_cast<std::size_t>(strides[i]) * static_cast<std::size_t>(shapes[i].rows);
    }
    auto bytes = std::make_shared<AlignedBytes>(total);
    Planes planes{};
    std::uint8_t* next = bytes->data;
    for (int i = 0; i < planeCount(format); ++i) {
        // The block starts on a 64-byte boundary and strides are multiples of 64, so each plane
        // starts on one too, with no padding between planes.
        planes[i] = {next, strides[i]};
        next += static_cast<std::size_t>(strides[i]) * static_cast<std::size_t>(shapes[i].rows);
    }
    return VideoFrame(format, width, height, planes, std::move(bytes));
}

}  // namespace Platform::Media
