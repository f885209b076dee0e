/*
 * Converts half-float RGBA frames to 16-bit integer RGBA in a reused buffer and returns a view of
 * it. Samples go through a lookup table of clamped codes; only pixels that are not opaque in a
 * premultiplied frame take the slower path of dividing by alpha, and only when straight colour is
 * asked for.
 */
#include "Platform/Media/Internal/HalfFloatPicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace Platform::Media::Internal {
namespace {

// Splits the value into sign, 5 exponent bits and 10 mantissa bits. For 0x3800 the exponent is 14
// and the mantissa 0, so 1024 scaled by 2^-11 gives 0.5. Exponent 0 has no implicit leading bit,
// hence the separate scaling.
float halfToFloat(std::uint16_t half) {
    const int exponent = (half >> 10) & 0x1f;
    const int mantissa = half & 0x3ff;
    float magnitude;
    if (exponent == 0) magnitude = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31) magnitude = mantissa ? NAN : INFINITY;
    else magnitude = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
    return (half & 0x8000) ? -magnitude : magnitude;
}

// Every half value's 16-bit code: a table, because a 4K frame has 33 million samples.
const std::array<std::uint16_t, 65536>& widenedCodes() {
    // Built once, on the first call; initialisation of a local static is thread-safe. NaN becomes
    // 0, infinities clamp to the ends of the range, and 0.5 becomes 32768.
    static const auto table = [] {
        std::array<std::uint16_t, 65536> codes{};
        for (std::size_t bits = 0; bits < codes.size(); ++bits) {
            const float value = halfToFloat(static_cast<std::uint16_t>(bits));
            const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
            codes[bits] = static_cast<std::uint16_t>(std::lround(clamped * 65535.0f));
        }
        return codes;
    }();
    return table;
}

constexpr std::uint16_t opaqueCode = 65535;

// The straight colour of one premultiplied pixel whose alpha code is below opaque: each component divided by the
// alpha, clamped to 0…1, as a code; black where nothing covers the pixel.
void unpremultiply(const std::uint16_t half[4], std::uint16_t out[4]) {
    const float alpha = halfToFloat(half[3]);
    for (int c = 0; c < 3; ++c) {
        // Divides the original floats, not the clamped codes: red 0.25 with alpha 0.5 gives 0.5,
        // code 32768. An alpha of zero, below zero or NaN gives black without dividing.
        const float value = alpha > 0.0f ? halfToFloat(half[c]) / alpha : 0.0f;
        const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
        out[c] = static_cast<std::uint16_t>(std::lround(clamped * 65535.0f));
    }
}

}  // namespace

PictureView HalfFloatPicture::widen(const VideoFrame& frame, bool straightColour) {
    const auto& codes = widenedCodes();
    const bool divide = straightColour && frame.premultipliedAlpha;
    const auto samplesPerRow = static_cast<std::size_t>(frame.width()) * 4;
    pixels_.resize(samplesPerRow * static_cast<std::size_t>(frame.height()));
    for (int y = 0; y < frame.height(); ++y) {
        // The source stride counts bytes and may include padding, while the output rows are packed
        // tightly.
        const std::uint8_t* row = frame.plane(0).data + static_cast<std::ptrdiff_t>(y) * frame.plane(0).stride;
        std::uint16_t* out = pixels_.data() + samplesPerRow * static_cast<std::size_t>(y);
        for (std::size_t i = 0; i < samplesPerRow; i += 4) {
            std::uint16_t half[4];
            // Keeps the four source values, since the division needs them after the codes are
            // written.
            std::memcpy(half, row + 2 * i, sizeof half);
            for (int c = 0; c < 4; ++c) out[i + c] = codes[half[c]];
            // Opaque pixels are their own straight colour.
            if (divide && out[i + 3] != opaqueCode) unpremultiply(half, out + i);
        }
    }
    PictureView view;
    // The view borrows pixels_, so the next call overwrites or reallocates what it points to.
    view.data[0] = reinterpret_cast<const std::uint8_t*>(pixels_.data());
    view.stride[0] = static_cast<int>(samplesPerRow * sizeof(std::uint16_t));
    view.format = AV_PIX_FMT_RGBA64LE;
    view.width = frame.width();
    view.height = frame.height();
    view.color = frame.color;
    return view;
}

}  // namespace Platform::Media::Internal
