#pragma once
// Platform::Media::Image: a still picture held in memory. Not Platform::Imaging::Image (a picture recipe for
// effects and compositing); no code converts one into the other.
//
// The picture is 8-bit RGBA, rows tightly packed from the top, alpha straight (opaque for
// pictures taken from video). What the image generator and thumbnails hand out.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform::Media {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  ///< width × height × 4 bytes

    Image() = default;
    Image(int imageWidth, int imageHeight)
        : width(imageWidth),
          height(imageHeight),
          pixels(static_cast<std::size_t>(imageWidth) * static_cast<std::size_t>(imageHeight) * 4) {}

    int stride() const { return width * 4; }
    std::uint8_t* row(int y) {
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride());
    }
    const std::uint8_t* row(int y) const {
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride());
    }
};

}  // namespace Platform::Media
