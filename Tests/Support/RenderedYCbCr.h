#pragma once

// The 8-bit 4:2:0 planes of a picture as an encoder would receive them, for tests that compare two roads byte for byte.

#include <cstdint>
#include <vector>

#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/YCbCr.h"

namespace TestSupport {

/// `image` over [0, width) × [0, height) (both even) in BT.709 limited-range 4:2:0 from sRGB: the luma plane, then Cb,
/// then Cr, each packed without padding.
inline std::vector<std::uint8_t> renderedYCbCr420(const Platform::Imaging::Image& image, int width, int height) {
    std::vector<std::uint8_t> bytes(std::size_t(width) * height * 3 / 2);
    Platform::Imaging::MutableYCbCr420View view;
    view.planes[0] = bytes.data();
    view.planes[1] = bytes.data() + std::size_t(width) * height;
    view.planes[2] = view.planes[1] + std::size_t(width / 2) * (height / 2);
    view.bytesPerRow[0] = width;
    view.bytesPerRow[1] = view.bytesPerRow[2] = width / 2;
    view.width = width;
    view.height = height;
    Platform::Imaging::renderYCbCr420(image, view, {0, 0, width, height}, Platform::Imaging::ColorSpace::sRGB,
                                      Platform::Imaging::YCbCrEncoding::bt709());
    return bytes;
}

}  // namespace TestSupport
