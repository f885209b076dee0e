// 4:4:4 Y'CbCr with an alpha plane, as ProRes 4444 takes it: the picture's coverage rounded once over every code,
// and each pixel's straight colour beside it (the colour of its opaque twin, not the picture over black).
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "ImagingTestSupport.h"
#include "Platform/Imaging/YCbCr.h"

namespace {

using namespace Platform::Imaging;
using namespace ImagingTest;

// 10-bit 4:4:4 planes (and, when asked, an alpha plane) owned by vectors.
struct Planes444 {
    MutableYCbCrView view;
    std::vector<std::uint16_t> storage[4];

    Planes444(int w, int h, bool alpha) {
        view.width = w;
        view.height = h;
        view.bitDepth = 10;
        view.halfWidthChroma = view.halfHeightChroma = false;
        for (auto& plane : storage) plane.assign(std::size_t(w) * h, 0xffff);  // no code: shows what is not written
        for (int i = 0; i < 3; ++i) {
            view.planes[i] = reinterpret_cast<std::uint8_t*>(storage[i].data());
            view.bytesPerRow[i] = std::ptrdiff_t(w) * 2;
        }
        if (alpha) {
            view.alpha = reinterpret_cast<std::uint8_t*>(storage[3].data());
            view.alphaBytesPerRow = std::ptrdiff_t(w) * 2;
        }
    }
    int sample(int plane, int x, int y) const { return storage[plane][std::size_t(y) * view.width + x]; }
};

// Columns cycle through transparent, opaque and half-covered pixels of one straight colour; the width leaves a tail
// after the vector loops.
constexpr int w = 37, h = 3;
constexpr std::uint8_t straightBlue = 60, straightGreen = 200, straightRed = 120;
std::uint8_t alphaOfColumn(int x) { return x % 3 == 0 ? 0 : x % 3 == 1 ? 255 : 128; }

Image straightPicture(bool opaque) {
    Bgra8Frame frame{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = frame.bytes.data() + (std::size_t(y) * w + x) * 4;
            p[0] = straightBlue, p[1] = straightGreen, p[2] = straightRed;
            p[3] = opaque ? 255 : alphaOfColumn(x);
        }
    return Image::fromPixels(frame.view(AlphaMode::straight), ColorSpace::sRGB);
}

TEST(YCbCrAlpha, CoverageGoesToTheAlphaPlaneAndColourStaysStraight) {
    Planes444 withAlpha(w, h, true), reference(w, h, false);
    renderYCbCr(straightPicture(false), withAlpha.view, {0, 0, w, h}, ColorSpace::sRGB, YCbCrEncoding::bt709());
    renderYCbCr(straightPicture(true), reference.view, {0, 0, w, h}, ColorSpace::sRGB, YCbCrEncoding::bt709());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            SCOPED_TRACE("column " + std::to_string(x) + ", row " + std::to_string(y));
            const int alpha = withAlpha.sample(3, x, y);
            switch (alphaOfColumn(x)) {
            case 0:
                EXPECT_EQ(alpha, 0);
                EXPECT_EQ(withAlpha.sample(0, x, y), 64) << "black where nothing covers the pixel";
                EXPECT_EQ(withAlpha.sample(1, x, y), 512);
                EXPECT_EQ(withAlpha.sample(2, x, y), 512);
                break;
            case 255:
                EXPECT_EQ(alpha, 1023);
                for (int plane = 0; plane < 3; ++plane)
                    EXPECT_EQ(withAlpha.sample(plane, x, y), reference.sample(plane, x, y)) << "plane " << plane;
                break;
            default:
                EXPECT_NEAR(alpha, 128.0 / 255 * 1023, 0.5 + 1e-9) << "rounded once";
                for (int plane = 0; plane < 3; ++plane)
                    EXPECT_NEAR(withAlpha.sample(plane, x, y), reference.sample(plane, x, y), 1)
                        << "plane " << plane << ": the straight colour, not the picture over black";
            }
        }
}

TEST(YCbCrAlpha, AnOpaqueLayoutConversionAndAnEmptyPictureFillTheAlphaPlane) {
    // A source without alpha converts to an opaque alpha plane.
    std::vector<std::uint16_t> luma(std::size_t(w) * h, 300), chroma(std::size_t(w) * h, 520);
    YCbCrPlanesView source;
    for (int i = 0; i < 3; ++i) {
        source.planes[i] = reinterpret_cast<const std::uint8_t*>(i == 0 ? luma.data() : chroma.data());
        source.bytesPerRow[i] = std::ptrdiff_t(w) * 2;
    }
    source.width = w, source.height = h, source.bitDepth = 10;
    source.halfWidthChroma = source.halfHeightChroma = false;
    Planes444 converted(w, h, true);
    convertYCbCrLayout(source, converted.view);
    // Nothing at all is transparent black.
    Planes444 empty(w, h, true);
    renderYCbCr(Image(), empty.view, {0, 0, w, h}, ColorSpace::sRGB, YCbCrEncoding::bt709());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(converted.sample(3, x, y), 1023) << x << ", " << y;
            ASSERT_EQ(converted.sample(0, x, y), 300) << x << ", " << y;
            ASSERT_EQ(empty.sample(3, x, y), 0) << x << ", " << y;
            ASSERT_EQ(empty.sample(0, x, y), 64) << x << ", " << y;
        }
}

TEST(YCbCrAlpha, AnAlphaPlaneBesideSubsampledChromaIsRefused) {
    // Straight colours of unlike coverage cannot share a chroma sample.
    for (const bool halfHeight : {false, true}) {
        Planes444 planes(w, h, true);
        planes.view.halfWidthChroma = true;
        planes.view.halfHeightChroma = halfHeight;
        EXPECT_THROW(
            renderYCbCr(straightPicture(false), planes.view, {0, 0, w, h}, ColorSpace::sRGB, YCbCrEncoding::bt709()),
            std::invalid_argument);
    }
}

}  // namespace
