#pragma once
// Shared helpers of the imaging tests: real frames made with the ffmpeg command line and decoded with
// OpenCV, and renders into plain vectors.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/PixelBuffer.h"
#include "Platform/Imaging/Renderer.h"

namespace ImagingTest {

using namespace Platform::Imaging;

/// An 8-bit BGRA picture, rows from the top.
struct Bgra8Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;

    ConstPixelBufferView view(AlphaMode alpha = AlphaMode::premultiplied) const {
        return {bytes.data(), width, height, std::ptrdiff_t(width) * 4, PixelFormat::bgra8, alpha};
    }
    const std::uint8_t* pixel(int x, int row) const { return bytes.data() + (std::size_t(row) * width + x) * 4; }
};

/// The ffmpeg test pattern as an opaque frame (PNG written to a temporary folder, decoded with OpenCV).
/// `variant` 1 draws the pattern at twice the size and scales it down, for a second, different frame.
Bgra8Frame realFrame(int width, int height, int variant = 0);

/// The frame with alpha falling from 255 at the left to 40 at the right, colours premultiplied.
Bgra8Frame withAlphaRamp(const Bgra8Frame& frame);

/// Renders `bounds` of `image` as premultiplied working-space floats (RGBA), rows from the top.
std::vector<float> renderWorking(const Image& image, const PixelRect& bounds);
/// Renders `bounds` as premultiplied 8-bit BGRA in sRGB, rows from the top.
Bgra8Frame renderBgra8(const Image& image, const PixelRect& bounds);

/// The working-space value of a premultiplied sRGB BGRA8 frame (independent double-precision decode),
/// RGBA floats, rows from the top.
std::vector<float> workingFromBgra8(const Bgra8Frame& frame);

/// `image` with its alpha scaled by `opacity` (a layer's opacity, as the compositor gives it).
Image withOpacity(const Image& image, double opacity);

/// Largest absolute difference of two equally long float vectors.
float maxDifference(const std::vector<float>& a, const std::vector<float>& b);
/// Largest absolute difference of two byte vectors.
int maxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

}  // namespace ImagingTest
