#pragma once
// Pictures for the transition tests: made from known pixels, rendered back to pixels, compared.
//
// Pixels are handed over and read back unmanaged, so the numbers a test writes are the working values the
// transition sees, and a whole-pixel move returns exactly the bytes that went in.

#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/Renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace TransitionTest {

namespace Imaging = Platform::Imaging;

/// Straight RGBA floats, one pixel. Opaque pictures only, so straight and premultiplied agree.
using Rgba = std::array<float, 4>;

/// Pixels of a picture `width` × `height`, rows from the top; `colour(x, y)` is asked in image space (y up).
inline Imaging::Image floatImage(int width, int height, const std::function<Rgba(int x, int y)>& colour) {
    Imaging::PixelBuffer pixels(width, height, Imaging::PixelFormat::rgbaFloat);
    for (int row = 0; row < height; ++row) {
        auto* out = reinterpret_cast<float*>(pixels.view().row(row));
        for (int x = 0; x < width; ++x) {
            const Rgba c = colour(x, height - 1 - row);
            std::memcpy(out + 4 * x, c.data(), sizeof c);
        }
    }
    return Imaging::Image::fromPixels(std::move(pixels), Imaging::ColorSpace::unmanaged);
}

/// An opaque picture whose every pixel differs from its neighbours, so any misplaced pixel shows.
inline Imaging::Image patternImage(int width, int height, float seed) {
    return floatImage(width, height, [=](int x, int y) {
        return Rgba{std::fmod(0.013f * float(x) + seed, 1.0f), std::fmod(0.029f * float(y) + seed, 1.0f),
                    std::fmod(0.007f * float(x + y) + 0.5f * seed, 1.0f), 1.0f};
    });
}

/// A picture rendered to floats: rows from the top, four floats a pixel, read in image space.
struct FloatPixels {
    Imaging::PixelRect bounds;
    std::vector<float> values;

    Rgba at(int x, int y) const {
        const int row = bounds.maxY() - 1 - y;
        const std::size_t i = 4 * (std::size_t(row) * std::size_t(bounds.width) + std::size_t(x - bounds.x));
        return {values[i], values[i + 1], values[i + 2], values[i + 3]};
    }
};

inline FloatPixels renderFloats(const Imaging::Image& image, const Imaging::PixelRect& bounds) {
    const Imaging::Renderer renderer;
    const Imaging::PixelBuffer buffer =
        renderer.render(image, bounds, Imaging::PixelFormat::rgbaFloat, Imaging::ColorSpace::unmanaged);
    FloatPixels pixels{bounds, std::vector<float>(std::size_t(bounds.pixelCount()) * 4)};
    for (int row = 0; row < bounds.height; ++row)
        std::memcpy(pixels.values.data() + std::size_t(row) * std::size_t(bounds.width) * 4, buffer.view().row(row),
                    std::size_t(bounds.width) * 4 * sizeof(float));
    return pixels;
}

/// The picture's own extent as whole pixels.
inline FloatPixels renderFloats(const Imaging::Image& image) {
    return renderFloats(image, Imaging::PixelRect::enclosing(image.extent()));
}

/// Largest component difference over all pixels; both must cover the same bounds.
inline float maxDifference(const FloatPixels& lhs, const FloatPixels& rhs) {
    float worst = 0;
    for (std::size_t i = 0; i < lhs.values.size(); ++i)
        worst = std::max(worst, std::abs(lhs.values[i] - rhs.values[i]));
    return worst;
}

/// Each pixel made from the pixels of `a` and `b` at the same place.
inline FloatPixels combined(const FloatPixels& a, const FloatPixels& b, const std::function<float(float, float)>& mix) {
    FloatPixels out{a.bounds, a.values};
    for (std::size_t i = 0; i < out.values.size(); ++i) out.values[i] = mix(a.values[i], b.values[i]);
    return out;
}

}  // namespace TransitionTest
