#include "Platform/Media/Internal/HalfFloatPicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace Platform::Media::Internal {
namespace {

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

}  // namespace

PictureView HalfFloatPicture::widen(const VideoFrame& frame) {
    const auto& codes = widenedCodes();
    const auto samplesPerRow = static_cast<std::size_t>(frame.width()) * 4;
    pixels_.resize(samplesPerRow * static_cast<std::size_t>(frame.height()));
    for (int y = 0; y < frame.height(); ++y) {
        const std::uint8_t* row = frame.plane(0).data + static_cast<std::ptrdiff_t>(y) * frame.plane(0).stride;
        std::uint16_t* out = pixels_.data() + samplesPerRow * static_cast<std::size_t>(y);
        for (std::size_t i = 0; i < samplesPerRow; ++i) {
            std::uint16_t half;
            std::memcpy(&half, row + 2 * i, sizeof half);
            out[i] = codes[half];
        }
    }
    PictureView view;
    view.data[0] = reinterpret_cast<const std::uint8_t*>(pixels_.data());
    view.stride[0] = static_cast<int>(samplesPerRow * sizeof(std::uint16_t));
    view.format = AV_PIX_FMT_RGBA64LE;
    view.width = frame.width();
    view.height = frame.height();
    view.color = frame.color;
    return view;
}

}  // namespace Platform::Media::Internal
