// The 8-bit encoder runs opaque sRGB pixels through a vector loop that computes the curve, and the rest one
// pixel at a time through tables: every pixel must come out as its table gives it (within one level where the
// curve is computed), whichever way its row is cut (a vector's worth of opaque pixels, a stray translucent
// pixel, a short tail), for every table index and the points between, in both byte orders. The vector loop's
// codes are the curve's exactly, for every float the compositor can hand it: each in [0, 1], and the values outside,
// which clamp.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Imaging/Internal/ByteCodecKernels.h"
#include "Platform/Imaging/Internal/ColorCodec.h"
#include "Platform/Imaging/Internal/PixelCodec.h"
#include "VectorRoads.h"

namespace {

using namespace Platform::Imaging;
using namespace Platform::Imaging::Internal;
using ImagingTest::onEveryVectorRoad;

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

// Premultiplied bytes are decoded as the straight colour c / a put through the space's curve, then premultiplied
// in linear light; straight bytes as their colour through the curve, times alpha. Every pair of alpha and component
// byte, in both byte orders and alpha modes, every space and on every vector road, gives exactly those floats (the
// translucent premultiplied ones come from a table made once): with alpha in runs (whole vectors opaque, transparent
// or of one alpha) and changing every pixel (opaque, translucent and transparent pixels in one vector).
TEST(ByteCodec, DecodingBytesGivesTheCurveOfTheirStraightColourExactly) {
    constexpr int width = 256 * 256;
    struct Layout {
        const char* name;
        int (*alphaOf)(int k);
        int (*byteOf)(int k);
    };
    const Layout layouts[] = {
        {"alpha in runs", [](int k) { return k / 256; }, [](int k) { return k % 256; }},
        {"alpha every pixel", [](int k) { return k % 256; }, [](int k) { return k / 256; }},
    };
    bool firstRoad = true;
    onEveryVectorRoad([&] {
        for (const Layout& layout : layouts)
            for (AlphaMode mode : {AlphaMode::premultiplied, AlphaMode::straight})
                for (ColorSpace space : everySpace)
                    for (PixelFormat format : byteFormats) {
                        // Spaces without tables to read decode a pixel at a time on every road: once is enough.
                        if (!firstRoad && !takesTables(ColorCodec::of(space))) continue;
                        SCOPED_TRACE(std::string(layout.name) + ", " +
                                     (mode == AlphaMode::straight ? "straight, " : "premultiplied, ") +
                                     std::string(colorSpaceName(space)) +
                                     (format == PixelFormat::bgra8 ? " bgra8" : " rgba8"));
                        const ColorCodec& codec = ColorCodec::of(space);
                        const int red = format == PixelFormat::bgra8 ? 2 : 0, blue = 2 - red;
                        // Pixel k: red its byte, green and blue the same byte turned by a third.
                        std::vector<std::uint8_t> row(std::size_t(width) * 4);
                        for (int k = 0; k < width; ++k) {
                            std::uint8_t* p = row.data() + std::size_t(k) * 4;
                            const int byte = layout.byteOf(k);
                            p[red] = std::uint8_t(byte);
                            p[1] = std::uint8_t(byte + 85);
                            p[blue] = std::uint8_t(byte + 170);
                            p[3] = std::uint8_t(layout.alphaOf(k));
                        }
                        std::vector<float> decoded(std::size_t(width) * 4);
                        decodePixels(row.data(), width, format, mode, space, decoded.data());
                        int mismatches = 0;
                        for (int k = 0; k < width && mismatches < 5; ++k) {
                            const std::uint8_t* p = row.data() + std::size_t(k) * 4;
                            const int a8 = p[3];
                            const float a = float(a8) * (1.0f / 255.0f);
                            float rgb[3] = {0, 0, 0};
                            const int at[3] = {red, 1, blue};
                            for (int c = 0; c < 3; ++c) {
                                const float byte = float(p[at[c]]);
                                if (space == ColorSpace::unmanaged)
                                    rgb[c] = byte * (1.0f / 255.0f) * (mode == AlphaMode::straight ? a : 1.0f);
                                else if (a8 == 255 || mode == AlphaMode::straight)
                                    rgb[c] = codec.decodeByte()[p[at[c]]];
                                else if (a8 != 0) rgb[c] = codec.decode(byte * (1.0f / 255.0f) * (255.0f / float(a8)));
                            }
                            if (space != ColorSpace::unmanaged) {
                                if (codec.convertsPrimaries()) codec.toWorkingPrimaries(rgb[0], rgb[1], rgb[2]);
                                for (float& v : rgb) v *= a;
                            }
                            const float expected[4] = {rgb[0], rgb[1], rgb[2], a};
                            if (std::memcmp(expected, decoded.data() + std::size_t(k) * 4, sizeof expected) != 0) {
                                const float* got = decoded.data() + std::size_t(k) * 4;
                                ADD_FAILURE() << "pixel " << k << ", alpha " << a8 << ", bytes " << int(p[red]) << " "
                                              << int(p[1]) << " " << int(p[blue]) << ": " << got[0] << " " << got[1]
                                              << " " << got[2] << " " << got[3] << " instead of " << expected[0] << " "
                                              << expected[1] << " " << expected[2] << " " << expected[3];
                                ++mismatches;
                            }
                        }
                    }
        firstRoad = false;
    });
}

// The vector loop truncates the curve's value by a floor and an addition of 2^23 instead of a conversion to integers:
// the same code for every bit pattern from +0 to 1.
TEST(ByteCodec, VectorCodesAreTheCurvesForEveryFloatFromZeroToOne) {
    onEveryVectorRoad([&] {
        const std::int64_t mismatch = firstSrgbByteMismatch(0, 0x3F800000);
        const std::uint32_t bits = std::uint32_t(mismatch);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        EXPECT_EQ(mismatch, -1) << "first at " << value;
    });
}

// Whole bytes of opaque rows from the vector loop: NaN (either sign, quiet or signalling) and everything below +0
// black, everything above 1 white, alpha 255, the components where `order` puts them; values inside at their
// nearest code (each far from a half).
TEST(ByteCodec, VectorLoopGivesExactBytesInsideAndOutsideZeroToOne) {
    onEveryVectorRoad([&] {
        const auto floatOf = [](std::uint32_t bits) {
            float v;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        };
        const float inf = std::numeric_limits<float>::infinity(), max = std::numeric_limits<float>::max();
        const float tiny = std::numeric_limits<float>::denorm_min();
        struct Case {
            float value;
            int code;
        };
        const Case cases[] = {
            {floatOf(0x7FC00000), 0},
            {floatOf(0x7F800001), 0},
            {floatOf(0xFFC00000), 0},
            {floatOf(0xFFFFFFFF), 0},
            {-inf, 0},
            {-max, 0},
            {-1.0f, 0},
            {-tiny, 0},
            {-0.0f, 0},
            {0.0f, 0},
            {tiny, 0},
            {0.001f, 3},
            {0.1f, 89},
            {0.25f, 137},
            {0.6f, 203},
            {0.99f, 254},
            {1.0f, 255},
            {floatOf(0x3F800001), 255},
            {2.0f, 255},
            {max, 255},
            {inf, 255},
        };
        constexpr int count = int(std::size(cases));
        // Each case as red, as green and as blue of its own pixel (the others 0.25), and grey pixels up to a whole
        // number of vectors on any processor.
        std::vector<float> pixels;
        for (int c = 0; c < 3; ++c)
            for (const Case& k : cases)
                for (int i = 0; i < 4; ++i) pixels.push_back(i == 3 ? 1.0f : i == c ? k.value : 0.25f);
        const int width = (3 * count + 15) / 16 * 16;
        pixels.resize(std::size_t(width) * 4, 1.0f);
        for (int p = 3 * count; p < width; ++p)
            pixels[std::size_t(p) * 4] = pixels[std::size_t(p) * 4 + 1] = pixels[std::size_t(p) * 4 + 2] = 0.25f;
        for (PixelFormat format : byteFormats) {
            SCOPED_TRACE(format == PixelFormat::bgra8 ? "bgra8" : "rgba8");
            std::vector<std::uint8_t> row(std::size_t(width) * 4);
            const ByteOrder order = format == PixelFormat::bgra8 ? ByteOrder{2, 1, 0, 3} : ByteOrder{0, 1, 2, 3};
            ASSERT_EQ(encodeOpaqueSrgbBytes(pixels.data(), width, order, row.data()), width);
            const int at[3] = {order.r, order.g, order.b};
            for (int p = 0; p < width; ++p) {
                const int c = p / count;
                const Case& k = p < 3 * count ? cases[p % count] : Case{0.25f, 137};
                SCOPED_TRACE("pixel " + std::to_string(p) + ", value " + std::to_string(k.value));
                const std::uint8_t* q = row.data() + std::size_t(p) * 4;
                EXPECT_EQ(int(q[at[c % 3]]), k.code);
                EXPECT_EQ(int(q[at[(c + 1) % 3]]), 137);
                EXPECT_EQ(int(q[at[(c + 2) % 3]]), 137);
                EXPECT_EQ(int(q[order.a]), 255);
            }
        }
    });
}

}  // namespace
