#include "RenderEngine/DisplayFrame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/Imaging/Internal/Half.h"
#include "RenderEngine/ToneMapper.h"

namespace RenderEngine {

namespace {

using Platform::Media::ColorPrimaries;
using Platform::Media::PixelFormat;
using Platform::Media::TransferFunction;
using Platform::Media::VideoFrame;

// SDR reference white of PQ content (ITU-R BT.2408), so 203 nits shows as display white.
constexpr double pqReferenceWhiteNits = 203.0;
constexpr int encodeSteps = 4096;

// Linear light relative to SDR white for every half-float code of one transfer function.
std::vector<float> decodeTable(TransferFunction transfer) {
    std::vector<float> table(65536);
    const double hlgWhite = ToneMapper::hlgToLinear(0.75);
    for (std::uint32_t code = 0; code < table.size(); ++code) {
        double value = Platform::Imaging::Internal::halfToFloat(static_cast<std::uint16_t>(code));
        if (!std::isfinite(value)) value = 0;
        switch (transfer) {
        case TransferFunction::pq:
            value = ToneMapper::pqToLinear(std::clamp(value, 0.0, 1.0)) / pqReferenceWhiteNits;
            break;
        case TransferFunction::hlg:
            value = ToneMapper::hlgToLinear(std::clamp(value, 0.0, 1.0)) / hlgWhite;
            break;
        case TransferFunction::linear:
            value = std::max(value, 0.0);
            break;
        default:  // already display-encoded: decode the sRGB curve so the encode below restores it
            value = std::clamp(value, 0.0, 1.0);
            value = value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
            break;
        }
        table[code] = static_cast<float>(value);
    }
    return table;
}

// sRGB bytes of tone-mapped linear light in [0, 1], sampled at encodeSteps + 1 points.
std::array<std::uint8_t, encodeSteps + 1> encodeTable() {
    std::array<std::uint8_t, encodeSteps + 1> table{};
    for (int i = 0; i <= encodeSteps; ++i) {
        const double linear = static_cast<double>(i) / encodeSteps;
        const double encoded = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
        table[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(std::lround(std::clamp(encoded, 0.0, 1.0) * 255));
    }
    return table;
}

// Light up to 0.8 of SDR white stays; brighter light rolls off smoothly towards white (Reinhard on the
// excess), so highlights keep their shape instead of clipping.
float toneMap(float light) {
    if (!(light > 0)) return 0;
    if (light <= 0.8f) return light;
    const float excess = (light - 0.8f) / 0.2f;
    return 0.8f + 0.2f * excess / (1 + excess);
}

}  // namespace

VideoFrame toneMappedFrame(const VideoFrame& frame) {
    const auto decode = decodeTable(frame.color.transfer);
    static const auto encode = encodeTable();
    const bool wide = frame.color.primaries == ColorPrimaries::bt2020;
    VideoFrame out = VideoFrame::allocate(PixelFormat::bgra8, frame.width(), frame.height());
    const auto& source = frame.plane(0);
    for (int y = 0; y < frame.height(); ++y) {
        const auto* in = source.data + static_cast<std::ptrdiff_t>(y) * source.stride;
        auto* px = out.mutableData(0) + static_cast<std::ptrdiff_t>(y) * out.plane(0).stride;
        for (int x = 0; x < frame.width(); ++x, in += 8, px += 4) {
            std::uint16_t codes[4];
            std::memcpy(codes, in, sizeof codes);
            float r = decode[codes[0]], g = decode[codes[1]], b = decode[codes[2]];
            if (wide) {  // BT.2020 to BT.709 primaries (BT.2087)
                const float r709 = 1.6605f * r - 0.5876f * g - 0.0728f * b;
                const float g709 = -0.1246f * r + 1.1329f * g - 0.0083f * b;
                const float b709 = -0.0182f * r - 0.1006f * g + 1.1187f * b;
                r = r709, g = g709, b = b709;
            }
            const auto byte = [](float light) {
                return encode[static_cast<std::size_t>(std::lround(toneMap(light) * encodeSteps))];
            };
            px[0] = byte(b);
            px[1] = byte(g);
            px[2] = byte(r);
            px[3] = 255;
        }
    }
    out.time = frame.time;
    out.duration = frame.duration;
    return out;
}

VideoFrame displayFrame(const VideoFrame& frame, int width, int height, Platform::Media::FrameConverter& converter) {
    if (frame.format() == PixelFormat::rgbaHalf) {
        const VideoFrame mapped = toneMappedFrame(frame);
        if (mapped.width() == width && mapped.height() == height) return mapped;
        return converter.convert(mapped, PixelFormat::bgra8, width, height);
    }
    return converter.convert(frame, PixelFormat::bgra8, width, height);
}

}  // namespace RenderEngine
