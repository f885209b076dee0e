#pragma once
// The picture and mask types that this layer's analyses read and produce.
//
// `FrameView` is a read-only view of an 8-bit RGBA picture owned by the caller: sRGB-encoded colour with
// straight alpha, row 0 at the top, `bytesPerRow` apart. `Mask` is an owned single-channel 8-bit picture
// with tightly packed rows, row 0 at the top; what a value means (a label, a coverage) is stated by
// whoever makes it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform::Vision {

struct FrameView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t bytesPerRow = 0;

    bool isEmpty() const { return data == nullptr || width <= 0 || height <= 0; }
    const std::uint8_t* row(int y) const { return data + y * bytesPerRow; }
};

struct Mask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;  // width × height, row 0 at the top

    Mask() = default;
    Mask(int w, int h, std::uint8_t fill = 0)
        : width(w), height(h), bytes(std::size_t(w > 0 ? w : 0) * std::size_t(h > 0 ? h : 0), fill) {}

    bool isEmpty() const { return width <= 0 || height <= 0; }
    std::uint8_t at(int x, int y) const { return bytes[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    std::uint8_t& at(int x, int y) { return bytes[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

}  // namespace Platform::Vision
