// The Y'CbCr codec's vector loops against its scalar ones.
//
// Decoded pictures in sRGB go straight to working values with the sRGB curve computed a vector at a time instead
// of read from the 256-entry table per sample: each code's value must stay within a relative 5·10⁻⁷ (a few float
// steps) of the exact curve, and a decoded row must give each pixel the R'G'B' codes of the byte decoder through
// that curve, whatever its Y'CbCr, wherever the row starts (odd columns share their chroma with the column before)
// and however short its tail.
//
// Encoding goes from the working values in floats: every code must be the equations' value rounded once, and the
// sRGB curve computed a vector at a time must stay far inside a 12-bit code of the exact curve; 10-bit codes read
// back must land on the exact curve.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Imaging/ColorSpace.h"
#include "Platform/Imaging/Internal/ColorCodec.h"
#include "Platform/Imaging/Internal/FloatYCbCrCodec.h"
#include "Platform/Imaging/Internal/YCbCrCodec.h"
#include "Platform/Imaging/Internal/YCbCrKernels.h"
#include "VectorRoads.h"

namespace {

using namespace Platform::Imaging;
using namespace Platform::Imaging::Internal;
using ImagingTest::onEveryVectorRoad;

constexpr double relativeTolerance = 5e-7;

bool closeToCurve(float value, double exact) { return std::abs(double(value) - exact) <= relativeTolerance * exact; }

TEST(YCbCrWorkingValues, EveryCodeIsWithinTheToleranceOfTheExactCurve) {
    onEveryVectorRoad([&] {
        std::vector<std::uint8_t> codes(256);
        for (int k = 0; k < 256; ++k) codes[std::size_t(k)] = std::uint8_t(k);
        std::vector<float> linear(256);
        linearOfSrgbBytes(codes.data(), 256, linear.data());
        for (int k = 0; k < 256; ++k) {
            const double exact = Transfer::srgbToLinear(k / 255.0);
            EXPECT_TRUE(closeToCurve(linear[std::size_t(k)], exact))
                << "code " << k << ": " << linear[std::size_t(k)] << " instead of " << exact;
        }
        EXPECT_EQ(linear[0], 0.0f);
        EXPECT_EQ(linear[255], 1.0f);
    });
}

TEST(YCbCrWorkingValues, DecodedRowsMatchTheByteDecoderThroughTheCurve) {
    onEveryVectorRoad([&] {
        const struct {
            const char* name;
            YCbCrEncoding encoding;
        } encodings[] = {{"BT.709 limited", YCbCrEncoding::bt709()},
                         {"BT.709 full", YCbCrEncoding::bt709(true)},
                         {"BT.601 limited", YCbCrEncoding::bt601()}};
        // Start column and width: whole vectors, an odd start, short tails, a tail alone.
        const struct { int x, width; } cuts[] = {{0, 256}, {1, 255}, {0, 253}, {3, 250}, {5, 7}};
        std::vector<std::uint8_t> luma(256), cb(128), cr(128), bytes(4 * 256);
        std::vector<float> working(4 * 256);
        for (int k = 0; k < 256; ++k) luma[std::size_t(k)] = std::uint8_t(k);
        for (const auto& e : encodings) {
            SCOPED_TRACE(e.name);
            const YCbCrDecoder decoder(e.encoding);
            int failures = 0;
            // Every luma code against a grid of chroma pairs, the extremes included; the samples along the row differ,
            // so that each pixel must read its own pair's.
            for (int u = 0; u < 256 && failures < 5; u += 5)
                for (int v = 0; v < 256 && failures < 5; v += 5) {
                    for (int j = 0; j < 128; ++j) {
                        cb[std::size_t(j)] = std::uint8_t(u + 7 * j);
                        cr[std::size_t(j)] = std::uint8_t(v + 13 * j);
                    }
                    for (const auto& cut : cuts) {
                        decoder.decodeRow(luma.data(), cb.data(), cr.data(), cut.x, cut.width, bytes.data());
                        decoder.decodeRowToLinearSrgb(luma.data(), cb.data(), cr.data(), cut.x, cut.width,
                                                      working.data());
                        for (int i = 0; i < cut.width && failures < 5; ++i) {
                            for (int c = 0; c < 3; ++c) {
                                const double exact = Transfer::srgbToLinear(bytes[std::size_t(4 * i + c)] / 255.0);
                                const float value = working[std::size_t(4 * i + c)];
                                if (!closeToCurve(value, exact)) {
                                    ADD_FAILURE() << "Y' " << cut.x + i << " Cb " << u << " Cr " << v << " component "
                                                  << c << ": " << value << " instead of " << exact;
                                    ++failures;
                                }
                            }
                            if (working[std::size_t(4 * i + 3)] != 1.0f) {
                                ADD_FAILURE() << "alpha " << working[std::size_t(4 * i + 3)] << " at " << i;
                                ++failures;
                            }
                        }
                    }
                }
        }
    });
}

// The vector loop reads each R'G'B' code's working value from a table the curve function filled: the values must be
// that function's, bit for bit, for every code the fixed-point matrix gives, also for a matrix whose codes reach far
// past 0–255 (the second): the clamped codes' values.
TEST(YCbCrWorkingValues, TheVectorLoopGivesTheCurveFunctionsBits) {
    // 16-bit fixed point: BT.709 limited range; a matrix whose codes run from −635 to 1,311.
    const YCbCrDecodeCoefficients matrices[] = {{76309, 16, 117489, -34925, -13975, 138438},
                                                {200000, 16, 300000, -90000, -90000, 300000}};
    for (const YCbCrDecodeCoefficients& k : matrices)
        onEveryVectorRoad([&] {
            SCOPED_TRACE("luma gain " + std::to_string(k.luma));
            std::vector<float> curve(256);
            std::vector<std::uint8_t> codes(256);
            for (int c = 0; c < 256; ++c) codes[std::size_t(c)] = std::uint8_t(c);
            linearOfSrgbBytes(codes.data(), 256, curve.data());
            std::vector<std::uint8_t> luma(256), cb(256), cr(256), bytes(4 * 256);
            std::vector<float> working(4 * 256);
            for (int i = 0; i < 256; ++i) luma[std::size_t(i)] = std::uint8_t(i);
            int compared = 0;
            for (int u = 0; u < 256; u += 15)
                for (int v = 0; v < 256; v += 15) {
                    std::fill(cb.begin(), cb.end(), std::uint8_t(u));
                    std::fill(cr.begin(), cr.end(), std::uint8_t(v));
                    decodeYCbCrPixels(k, luma.data(), cb.data(), cr.data(), 256, bytes.data());
                    const int done = decodeYCbCrToLinearSrgb(k, luma.data(), cb.data(), cr.data(), 256, working.data());
                    for (int i = 0; i < done; ++i)
                        for (int c = 0; c < 3; ++c) {
                            const float expected = curve[bytes[std::size_t(4 * i + c)]];
                            ASSERT_EQ(std::memcmp(&working[std::size_t(4 * i + c)], &expected, sizeof expected), 0)
                                << "Y' " << i << " Cb " << u << " Cr " << v << " component " << c;
                            ++compared;
                        }
                }
            // A machine without vectors compares nothing; this one has them.
            EXPECT_GT(compared, 0);
        });
}

// Codes from the working values in floats: each luma and chroma code is the equations' value (in doubles, from the
// same encoded R'G'B') rounded once, at 8 and 10 bits, both ranges, 4:2:0, 4:2:2 and 4:4:4 blocks, for row widths
// that leave vector tails of every kind.
TEST(YCbCrFloatEncoding, EveryCodeIsTheEquationsRoundedOnce) {
    onEveryVectorRoad([&] {
        const int width = 256;
        RgbPlanes top, bottom;
        for (int i = 0; i < width; ++i) {
            top.red[i] = float((i * 37 % 256) / 255.0);
            top.green[i] = float(i / 255.0);
            top.blue[i] = float(((i * 11) % 97) / 96.0);
            bottom.red[i] = float(1.0 - i / 255.0);
            bottom.green[i] = float((i % 3) / 2.0);
            bottom.blue[i] = float(((i * 5) % 256) / 255.0);
        }
        RgbPlanes sum = top;
        sum.add(bottom, width);
        const auto nearestCode = [](double exact, int maxCode) {
            return std::clamp(int(std::floor(exact + 0.5)), 0, maxCode);
        };
        // A value within float rounding of a half may go either way.
        const auto agrees = [&](int code, double exact, int maxCode) {
            const double fraction = exact - std::floor(exact);
            return code == nearestCode(exact, maxCode) || std::abs(fraction - 0.5) < 1e-3;
        };
        for (const bool full : {false, true})
            for (const int depth : {8, 10}) {
                SCOPED_TRACE(std::string(full ? "full" : "limited") + " range, " + std::to_string(depth) + " bits");
                const YCbCrEncoding e = YCbCrEncoding::bt709(full);
                const FloatYCbCrEncoder encoder(e, depth, ColorSpace::sRGB);
                const double steps = 1 << (depth - 8), maxCode = (1 << depth) - 1, zero = 1 << (depth - 1);
                const double lumaCodes = full ? maxCode : 219 * steps, chromaCodes = full ? maxCode : 224 * steps;
                const double lumaZero = full ? 0 : 16 * steps;
                const double kr = e.redWeight, kb = e.blueWeight, kg = 1 - kr - kb;
                for (const int w : {1, 2, 3, 15, 16, 31, 32, 33, 63, 64, 65, 255, 256}) {
                    std::vector<std::uint16_t> luma(w);
                    std::vector<std::uint8_t> luma8(w);
                    if (depth == 8) encoder.encodeLuma(top, w, luma8.data());
                    else encoder.encodeLuma(top, w, luma.data());
                    for (int i = 0; i < w; ++i) {
                        const int code = depth == 8 ? luma8[i] : luma[i];
                        const double exact =
                            lumaZero + lumaCodes * (kr * top.red[i] + kg * top.green[i] + kb * top.blue[i]);
                        ASSERT_TRUE(agrees(code, exact, int(maxCode)))
                            << "width " << w << " luma " << i << ": " << code << " for " << exact;
                    }
                    const struct {
                        const char* name;
                        const RgbPlanes* planes;
                        bool pairs;
                        int rows;
                    } layouts[] = {{"4:2:0", &sum, true, 2}, {"4:2:2", &top, true, 1}, {"4:4:4", &top, false, 1}};
                    for (const auto& layout : layouts) {
                        const int samples = layout.pairs ? (w + 1) / 2 : w;
                        std::vector<std::uint16_t> cb(samples), cr(samples);
                        std::vector<std::uint8_t> cb8(samples), cr8(samples);
                        if (depth == 8)
                            encoder.encodeChroma(*layout.planes, w, layout.pairs, layout.rows, cb8.data(), cr8.data());
                        else encoder.encodeChroma(*layout.planes, w, layout.pairs, layout.rows, cb.data(), cr.data());
                        for (int s = 0; s < samples; ++s) {
                            const int first = layout.pairs ? 2 * s : s;
                            const int columns = layout.pairs ? std::min(2, w - first) : 1;
                            double r = 0, g = 0, b = 0;
                            for (int c = 0; c < columns; ++c) {
                                r += layout.planes->red[first + c];
                                g += layout.planes->green[first + c];
                                b += layout.planes->blue[first + c];
                            }
                            const double n = columns * layout.rows;
                            r /= n, g /= n, b /= n;
                            const double y = kr * r + kg * g + kb * b;
                            const double wantCb = zero + chromaCodes * (b - y) / (2 * (1 - kb));
                            const double wantCr = zero + chromaCodes * (r - y) / (2 * (1 - kr));
                            const int gotCb = depth == 8 ? cb8[s] : cb[s], gotCr = depth == 8 ? cr8[s] : cr[s];
                            ASSERT_TRUE(agrees(gotCb, wantCb, int(maxCode)) && agrees(gotCr, wantCr, int(maxCode)))
                                << layout.name << " width " << w << " block " << s << ": " << gotCb << "/" << gotCr
                                << " for " << wantCb << "/" << wantCr;
                        }
                    }
                }
            }
    });
}

TEST(YCbCrFloatEncoding, TheSrgbCurveIsFarFinerThanATwelveBitCode) {
    onEveryVectorRoad([&] {
        // Opaque pixels over the whole range (a fine sweep, the toe and white), then alpha: transparent is black, and a
        // half-covered pixel is its straight colour encoded, times the coverage.
        constexpr int count = 4096 + 3;
        std::vector<float> rgba(4 * count);
        for (int i = 0; i < count; ++i) {
            const double v = i < 4096 ? std::pow(i / 4095.0, 2.2) : (i == 4096 ? 0.0031308 : 1.0);
            for (int c = 0; c < 3; ++c) rgba[4 * i + c] = float(v);
            rgba[4 * i + 3] = 1.0f;
        }
        const FloatYCbCrEncoder encoder(YCbCrEncoding::bt709(), 10, ColorSpace::sRGB);
        for (int start = 0; start < count; start += SpanScratch::maxSpanWidth) {
            const int w = std::min(SpanScratch::maxSpanWidth, count - start);
            RgbPlanes planes;
            encoder.toPlanes(rgba.data() + 4 * start, w, planes);
            for (int i = 0; i < w; ++i) {
                const double exact = Transfer::linearToSrgb(rgba[4 * (start + i)]);
                ASSERT_NEAR(planes.green[i], exact, 1e-6) << "pixel " << start + i;
            }
        }
        const float partly[] = {0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.05f, 0.02f, 0.5f};
        RgbPlanes planes;
        encoder.toPlanes(partly, 2, planes);
        EXPECT_EQ(planes.red[0], 0.0f);
        EXPECT_NEAR(planes.red[1], Transfer::linearToSrgb(0.2) * 0.5, 1e-6);
        EXPECT_NEAR(planes.blue[1], Transfer::linearToSrgb(0.04) * 0.5, 1e-6);
    });
}

TEST(YCbCrFloatDecoding, EveryTenBitCodeReachesTheExactCurve) {
    // Every luma code on neutral chroma, read whole and from odd columns of 4:2:2 planes: R'G'B' is the code's own
    // value, clamped to 0–1, through the sRGB curve.
    constexpr int w = 1024;
    std::vector<std::uint16_t> luma(w), cb(w / 2, 512), cr(w / 2, 512);
    for (int i = 0; i < w; ++i) luma[std::size_t(i)] = std::uint16_t(i);
    const FloatYCbCrDecoder decoder(YCbCrEncoding::bt709(), 10, ColorSpace::sRGB);
    for (int start = 0; start < w; start += 253) {
        const int count = std::min(253, w - start);
        std::vector<float> rgba(4 * count);
        decoder.decodeRow(reinterpret_cast<const std::uint8_t*>(luma.data()),
                          reinterpret_cast<const std::uint8_t*>(cb.data()),
                          reinterpret_cast<const std::uint8_t*>(cr.data()), true, start, count, rgba.data());
        for (int i = 0; i < count; ++i) {
            const double encoded = std::clamp((start + i - 64) / 876.0, 0.0, 1.0);
            const double exact = Transfer::srgbToLinear(encoded);
            ASSERT_NEAR(rgba[4 * i], exact, 1e-6 * exact + 1e-9) << "code " << start + i;
            ASSERT_EQ(rgba[4 * i + 3], 1.0f);
        }
    }
}

}  // namespace
