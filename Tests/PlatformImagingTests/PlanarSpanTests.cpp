// Spans as planes (one per component) instead of four floats a pixel: decoded video layers stacked by source-over
// render planes all the way to the encoders. Every plane must hold the numbers of the pixel span, bit for bit, and
// the encoders must write the bytes they write from pixels, whatever the layers' steps, the span's start and tail,
// and the pixels the vector loops leave to the scalar ones.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ImagingTestSupport.h"
#include "Platform/Imaging/BlendFilters.h"
#include "Platform/Imaging/ColorFilters.h"
#include "Platform/Imaging/Internal/FloatYCbCrCodec.h"
#include "Platform/Imaging/Internal/ImageNode.h"
#include "Platform/Imaging/Internal/PixelCodec.h"
#include "Platform/Imaging/YCbCr.h"
#include "VectorRoads.h"

namespace {

using namespace Platform::Imaging;
using namespace Platform::Imaging::Internal;
using ImagingTest::onEveryVectorRoad;
using ImagingTest::withOpacity;

// 4:2:0 planes of random codes, owned by vectors.
struct RandomVideoPicture {
    int width, height;
    std::vector<std::uint8_t> luma, cb, cr;

    // Chroma sizes round up, so odd pictures keep a chroma sample for their last column and row:
    // 203 × 9 luma codes go with 102 × 5 codes in each chroma plane.
    RandomVideoPicture(int w, int h, std::uint32_t seed)
        : width(w),
          height(h),
          luma(std::size_t(w) * h),
          cb(std::size_t((w + 1) / 2) * ((h + 1) / 2)),
          cr(std::size_t((w + 1) / 2) * ((h + 1) / 2)) {
        // The seed runs on from plane to plane, so the three planes differ, and the same seed
        // gives the same picture on each run. Codes are the top eight bits of the state, since the
        // low bits of such a generator repeat after short periods. They cover 0 to 255, so codes
        // outside the nominal video range occur too.
        for (auto* plane : {&luma, &cb, &cr})
            for (std::uint8_t& code : *plane) code = std::uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    }
    // The view holds bare pointers into the vectors and no owner is passed along with it, so this
    // struct has to outlive the images made from it.
    Image image() const {
        const int chromaWidth = (width + 1) / 2;
        return imageFromYCbCr420(
            {{luma.data(), cb.data(), cr.data()}, {width, chromaWidth, chromaWidth}, width, height},
            YCbCrEncoding::bt709(), ColorSpace::sRGB, nullptr);
    }
};

TEST(PlanarSpans, StackedVideoLayersGiveTheNumbersOfTheirPixelSpans) {
    // An ASSERT that fails inside this lambda returns from the lambda only, not from the test
    // body.
    onEveryVectorRoad([&] {
        // Odd sizes leave the last chroma column and row covering a single luma column and row.
        // Three seeds make the layers differ, so mixing up their order would change the numbers.
        const RandomVideoPicture bottom(203, 9, 1), middle(203, 9, 2), top(203, 9, 3);
        ColorMatrixParameters negativeWeights;
        negativeWeights.red = {-1, -1, -1, 0};
        // The sign of a zero is under test here: -0 + -0 stays -0, while a bias of +0 would turn
        // the sum to +0. The bitwise comparison below tells the two apart.
        negativeWeights.bias = {-0.0, 0, 0, 0};
        const Image base = bottom.image(), second = middle.image(), third = top.image();
        // The flag is false for the last three stacks: a blend mode other than source-over, a
        // constant colour as backdrop and a translated layer. In the overflowing stack a
        // brightness of 3e38 still fits a float, whose largest value is about 3.4e38, but doubling
        // it by the contrast of 2 does not.
        const struct {
            const char* name;
            Image picture;
            bool planes;  // whether the stack renders planes of its own
        } stacks[] = {
            {"one layer", base, true},
            {"a layer at 0.8 over another", withOpacity(second, 0.8).compositedOver(base), true},
            {"three layers, colour controls and opacities",
             withOpacity(colorControls(third, {0.05, 1.1, 1.2}), 0.37)
                 .compositedOver(withOpacity(second, 0.8).compositedOver(base)),
             true},
            {"a lone colour step over a layer", colorControls(second, {0.05, 1.1, 1.2}).compositedOver(base), true},
            {"a colour step that overflows, then opacity",
             withOpacity(colorControls(second, {3e38, 2, 1}), 0.8).compositedOver(base), true},
            {"negative weights and a bias of -0 alone", colorMatrix(second, negativeWeights).compositedOver(base),
             true},
            {"a multiply layer", blend(withOpacity(second, 0.8), base, BlendMode::multiply), false},
            {"a layer over a colour", withOpacity(second, 0.8).compositedOver(Image::constantColor({0.2, 0.4, 0.6, 1})),
             false},
            {"a moved layer", withOpacity(second, 0.8).translated(3, 1).compositedOver(base), false},
        };
        for (const auto& stack : stacks) {
            SCOPED_TRACE(stack.name);
            // Spans from before the picture, from even and odd columns, to the far edge and past it.
            for (const int x : {-3, 0, 1, 2, 5, 8, 150}) {
                // The right end is 211 for each start, eight columns past the 203 of the picture,
                // and the rows run from -1 to 9 around its rows 0 to 8. Widths therefore go from
                // 214 at x = -3 down to 61 at x = 150. None may exceed spanPlaneStride, which
                // sizes the buffers below.
                const PixelRect region{x, -1, 211 - x, 11};
                const RenderPlan plan(*stack.picture.node(), region);
                // Pins down which way the stack renders. Without this check, a stack that stopped
                // rendering planes of its own could still match in numbers and go unnoticed.
                ASSERT_EQ(plan.root().rendersPlanes(), stack.planes);
                SpanScratch& scratch = SpanScratch::ofThisThread();
                // The same size serves both layouts: interleaved pixels need four floats for each
                // column, and planes start at multiples of spanPlaneStride whatever the width of
                // the span.
                std::vector<float> pixels(4 * spanPlaneStride), expected(4 * spanPlaneStride), got(4 * spanPlaneStride);
                for (int y = region.y; y < region.maxY(); ++y) {
                    plan.root().renderSpan(x, y, region.width, pixels.data(), scratch);
                    // The expected planes are the pixel span taken apart, so the pixel path is the
                    // reference. renderPlanes is called for stacks without planes of their own as
                    // well, and has to give the same result there.
                    splitIntoPlanes(pixels.data(), region.width, expected.data());
                    plan.root().renderPlanes(x, y, region.width, got.data(), scratch);
                    // Comparing memory instead of floats makes equal NaN patterns match and keeps
                    // -0 apart from +0. Only the first region.width floats of each plane count;
                    // what lies between there and the stride is left unchecked.
                    for (int c = 0; c < 4; ++c)
                        ASSERT_EQ(std::memcmp(got.data() + c * spanPlaneStride, expected.data() + c * spanPlaneStride,
                                              std::size_t(region.width) * sizeof(float)),
                                  0)
                            << "start " << x << " row " << y << " component " << c;
                }
            }
        }
    });
}

// Premultiplied pixels with runs of opaque ones broken by everything the vector loops leave to the scalar ones: a
// translucent pixel, a transparent one, alpha above 1, NaN, infinities, negative light and −0.
std::vector<float> pixelsLeavingTheVectorLoops(int count) {
    // The generator starts from a fixed state, so each call with the same count gives the same
    // pixels.
    std::vector<float> pixels(std::size_t(count) * 4);
    std::uint32_t state = 99;
    // Dropping eight bits leaves 24, which a float holds exactly. Dividing by 2^24 then gives
    // values from 0 up to but not including 1, the largest being 16777215 / 16777216.
    const auto next = [&] { return float((state = state * 1664525u + 1013904223u) >> 8) / float(1 << 24); };
    for (int i = 0; i < count; ++i) {
        float* p = pixels.data() + std::size_t(i) * 4;
        p[0] = next(), p[1] = next(), p[2] = next(), p[3] = 1.0f;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();
    const float odd[][4] = {{0.2f, 0.1f, 0.05f, 0.5f}, {0, 0, 0, 0},         {0.5f, 0.6f, 0.7f, 1.5f},
                            {nan, 0.5f, 0.5f, 1},      {infinity, -1, 0, 1}, {-0.0f, 0.3f, 2.0f, 1}};
    // The odd pixels land at 37, 78, 119, 160, 201 and 242. A step of 41 shifts the position
    // within a group of eight by one each time (5, 6, 7, 0, 1, 2), so they fall in different
    // vector lanes. Spans of 256 and 253 pixels get all six, and a span of 7 gets none.
    for (int k = 0; k < 6; ++k)
        if (37 + 41 * k < count) std::memcpy(pixels.data() + std::size_t(37 + 41 * k) * 4, odd[k], sizeof odd[k]);
    return pixels;
}

TEST(PlanarSpans, EncodersWriteTheBytesOfPixelSpans) {
    onEveryVectorRoad([&] {
        const PixelFormat formats[] = {PixelFormat::bgra8,  PixelFormat::rgba8,    PixelFormat::r8,
                                       PixelFormat::rgba16, PixelFormat::rgbaHalf, PixelFormat::rgbaFloat};
        // 256 divides evenly into groups of 4, 8 or 16 pixels, 253 leaves a tail of 5 after groups
        // of eight, and 7 is too short for even one group of eight.
        for (const int width : {256, 253, 7}) {
            const std::vector<float> pixels = pixelsLeavingTheVectorLoops(width);
            std::vector<float> planes(4 * spanPlaneStride), scratch(4 * spanPlaneStride);
            splitIntoPlanes(pixels.data(), width, planes.data());
            for (const PixelFormat format : formats)
                for (const ColorSpace space : {ColorSpace::sRGB, ColorSpace::itur709, ColorSpace::extendedLinearSRGB})
                    for (const AlphaMode alphaMode : {AlphaMode::premultiplied, AlphaMode::straight}) {
                        SCOPED_TRACE("width " + std::to_string(width) + ", format " + std::to_string(int(format)) +
                                     ", space " + std::to_string(int(space)) + ", alpha " +
                                     std::to_string(int(alphaMode)));
                        const std::size_t bytes = std::size_t(width) * std::size_t(bytesPerPixel(format));
                        // The buffers end exactly at the last pixel, and the comparison is of
                        // bytes, so NaN and -0 in the float formats have to match bit for bit too.
                        std::vector<std::uint8_t> expected(bytes), got(bytes);
                        encodePixels(pixels.data(), width, format, alphaMode, space, expected.data());
                        encodePlanarPixels(planes.data(), spanPlaneStride, width, format, alphaMode, space, got.data(),
                                           scratch.data());
                        ASSERT_EQ(got, expected);
                    }
            for (const ColorSpace space : {ColorSpace::sRGB, ColorSpace::itur709}) {
                const FloatYCbCrEncoder encoder(YCbCrEncoding::bt709(), 10, space);
                // Coverage is optional, and null asks for none. In that round both coverage
                // vectors keep their initial zeros, so the last comparison below holds by itself;
                // it has something to tell only when coverage is requested.
                for (const bool withCoverage : {false, true}) {
                    RgbPlanes expected, got;
                    std::vector<float> expectedCoverage(spanPlaneStride), gotCoverage(spanPlaneStride);
                    encoder.toPlanes(pixels.data(), width, expected, withCoverage ? expectedCoverage.data() : nullptr);
                    encoder.toPlanesFromPlanarSpan(planes.data(), width, got,
                                                   withCoverage ? gotCoverage.data() : nullptr);
                    // Just the first `width` floats of each plane are compared, because the
                    // encoder is asked for no more than that.
                    const std::size_t planeBytes = std::size_t(width) * sizeof(float);
                    EXPECT_EQ(std::memcmp(got.red, expected.red, planeBytes), 0);
                    EXPECT_EQ(std::memcmp(got.green, expected.green, planeBytes), 0);
                    EXPECT_EQ(std::memcmp(got.blue, expected.blue, planeBytes), 0);
                    EXPECT_EQ(std::memcmp(gotCoverage.data(), expectedCoverage.data(), planeBytes), 0);
                }
            }
        }
    });
}

}  // namespace
