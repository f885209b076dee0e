#pragma once
// Reading a rendered title back: its alpha channel in image space (y up), the box its coverage fills and its bytes;
// and the title and tracks the title tests share.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "EffectsEngine/KeyframeTrack.h"
#include "EffectsEngine/TitleTemplate.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/Renderer.h"

namespace TitleTest {

namespace Imaging = Platform::Imaging;

struct AlphaPlane {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;  // row 0 is the top row

    /// Alpha of the pixel whose lower left corner is (x, y) in image space.
    int at(int x, int y) const { return alpha[std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(x)]; }
};

inline AlphaPlane alphaOf(const Imaging::Image& image, int width, int height) {
    const Imaging::PixelBuffer pixels = Imaging::Renderer().render(
        image, {0, 0, width, height}, Imaging::PixelFormat::rgba8, Imaging::ColorSpace::sRGB);
    AlphaPlane plane{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height))};
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            plane.alpha[std::size_t(row) * std::size_t(width) + std::size_t(x)] = pixels.view().row(row)[4 * x + 3];
    return plane;
}

/// The smallest box (image space, whole pixels) holding every pixel with alpha above `threshold`; empty
/// (width 0) when there is none.
struct Box {
    int minX = 0, minY = 0, maxX = 0, maxY = 0;  // max is exclusive
    int width() const { return maxX - minX; }
    int height() const { return maxY - minY; }
    double centreX() const { return (minX + maxX) / 2.0; }
    double centreY() const { return (minY + maxY) / 2.0; }
};

inline Box coverageBox(const AlphaPlane& plane, int threshold = 0) {
    Box box{plane.width, plane.height, 0, 0};
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x)
            if (plane.at(x, y) > threshold) {
                box.minX = std::min(box.minX, x);
                box.minY = std::min(box.minY, y);
                box.maxX = std::max(box.maxX, x + 1);
                box.maxY = std::max(box.maxY, y + 1);
            }
    if (box.maxX == 0) return {};
    return box;
}

/// Every byte of `image` rendered to 8-bit RGBA over a `width` × `height` frame, top row first.
inline std::vector<std::uint8_t> frameBytes(const Imaging::Image& image, int width, int height) {
    const Imaging::PixelBuffer pixels = Imaging::Renderer().render(
        image, {0, 0, width, height}, Imaging::PixelFormat::rgba8, Imaging::ColorSpace::sRGB);
    std::vector<std::uint8_t> bytes;
    for (int row = 0; row < pixels.height(); ++row)
        bytes.insert(bytes.end(), pixels.view().row(row), pixels.view().row(row) + 4 * pixels.width());
    return bytes;
}

inline int maxAlpha(const AlphaPlane& plane) { return *std::max_element(plane.alpha.begin(), plane.alpha.end()); }

/// Two lines with everything that costs: outline, soft shadow and a background box.
inline EffectsEngine::TitleTemplate fullTitle() {
    EffectsEngine::TitleTemplate t =
        EffectsEngine::TitleTemplate::centerTitle("The Long Road Home\nA film about titles");
    t.fontSize = 30;
    t.outlineWidth = 3;
    t.shadowOffset = {3, -3};
    t.shadowBlur = 6;
    t.backgroundColor = EffectsEngine::TitleColor{0, 0, 0.3, 0.5};
    return t;
}

/// A float going linearly from `from` to `to` over ten seconds.
inline EffectsEngine::KeyframeTrack linearTrack(double from, double to) {
    using CoreMediaPlus::ParameterValue;
    using CoreMediaPlus::Rational;
    EffectsEngine::KeyframeTrack t;
    t.addKeyframe({Rational(0, 1), ParameterValue::ofFloat(from), EffectsEngine::KeyframeTrack::Keyframe::Linear{}});
    t.addKeyframe({Rational(10, 1), ParameterValue::ofFloat(to), EffectsEngine::KeyframeTrack::Keyframe::Linear{}});
    return t;
}

}  // namespace TitleTest
