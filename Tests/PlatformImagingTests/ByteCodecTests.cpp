// The 8-bit encoder runs opaque sRGB pixels through a vector loop that computes the curve, and the rest one
// pixel at a time through tables: every pixel must come out as its table gives it (within one level where the
// curve is computed), whichever way its row is cut (a vector's worth of opaque pixels, a stray translucent
// pixel, a short tail), for every table index and the points between, in both byte orders.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Imaging/Internal/ColorCodec.h"
#include "Platform/Imaging/Internal/PixelCodec.h"

namespace {

using namespace Platform::Imaging;
using namespace Platform::Imaging::Internal;

constexpr ColorSpace everySpace[] = {ColorSpace::sRGB,
                                     ColorSpace::itur709,
                                     ColorSpace::extendedLinearSRGB,
                                     ColorSpace::displayP3,
                                     ColorSpace::extendedLinearDisplayP3,
                                     ColorSpace::itur2020,
                                     ColorSpace::itur2100PQ,
                                     ColorSpace::itur2100HLG,
                                     ColorSpace::unmanaged};
constexpr PixelFormat byteFormats[] = {PixelFormat::rgba8, PixelFormat::bgra8};

bool takesTables(const ColorCodec& codec) {
    return codec.space() != ColorSpace::unmanaged && !codec.convertsPrimaries();
}

// Alpha of pixel i: opaque but for scattered translucent and transparent pixels, a translucent run, alpha above
// 1 and NaN.
float alphaOf(int i) {
    if (i % 97 == 5) return 0.5f;
    if (i % 211 == 17) return 0.0f;
    if (i >= 3000 && i < 3020) return 0.25f;
    if (i % 503 == 9) return 1.25f;
    if (i == 4001) return std::numeric_limits<float>::quiet_NaN();
    return 1.0f;
}

// Every table index of the encoder, the points halfway between them, and values no table holds.
std::vector<float> componentSweep() {
    std::vector<float> values;
    for (int k = 0; k <= 65535; ++k) {
        values.push_back(float(k) / 65535.0f);
        values.push_back((float(k) + 0.5f) / 65535.0f);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float v : {nan, -inf, inf, -1.0f, -0.0f, 1e-30f, 1.0000001f, 1.5f, 1e9f}) values.push_back(v);
    return values;
}

TEST(ByteCodec, EncodingARowGivesEachPixelsOwnBytes) {
    const std::vector<float> sweep = componentSweep();
    const int width = int(sweep.size() + 2) / 3;
    std::vector<float> pixels(std::size_t(width) * 4);
    for (int i = 0; i < width; ++i) {
        const float a = alphaOf(i);
        for (int c = 0; c < 3; ++c) {
            const std::size_t s = std::size_t(i) * 3 + std::size_t(c);
            // Premultiplied: translucent pixels hold colour scaled by alpha.
            const float v = s < sweep.size() ? sweep[s] : 0.5f;
            pixels[std::size_t(i) * 4 + std::size_t(c)] = a < 1.0f ? v * a : v;
        }
        pixels[std::size_t(i) * 4 + 3] = a;
    }
    for (ColorSpace space : everySpace)
        for (PixelFormat format : byteFormats) {
            SCOPED_TRACE(std::string(colorSpaceName(space)) + (format == PixelFormat::bgra8 ? " bgra8" : " rgba8"));
            const ColorCodec& codec = ColorCodec::of(space);
            std::vector<std::uint8_t> row(std::size_t(width) * 4);
            encodePixels(pixels.data(), width, format, AlphaMode::premultiplied, space, row.data());
            const int red = format == PixelFormat::bgra8 ? 2 : 0, blue = 2 - red;
            const int tolerance = space == ColorSpace::sRGB ? 1 : 0;
            int mismatches = 0;
            for (int i = 0; i < width && mismatches < 5; ++i) {
                const float* p = pixels.data() + std::size_t(i) * 4;
                std::uint8_t expected[4];
                if (takesTables(codec) && p[3] >= 1.0f) {
                    expected[red] = codec.encodeByte(p[0]);
                    expected[1] = codec.encodeByte(p[1]);
                    expected[blue] = codec.encodeByte(p[2]);
                    expected[3] = 255;
                } else {
                    encodePixels(p, 1, format, AlphaMode::premultiplied, space, expected);
                }
                for (int c = 0; c < 4; ++c)
                    if (std::abs(row[std::size_t(i) * 4 + std::size_t(c)] - expected[c]) > tolerance) {
                        ADD_FAILURE() << "pixel " << i << " component " << c << ": "
                                      << int(row[std::size_t(i) * 4 + std::size_t(c)]) << " instead of "
                                      << int(expected[c]) << " (input " << p[0] << ", " << p[1] << ", " << p[2] << ", "
                                      << p[3] << ")";
                        ++mismatches;
                        break;
                    }
            }
        }
}

}  // namespace
