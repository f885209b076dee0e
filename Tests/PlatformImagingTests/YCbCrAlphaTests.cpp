// 4:4:4 Y'CbCr with an alpha plane, as ProRes 4444 takes it: the picture's coverage rounded once over every code,
// and each pixel's straight colour beside it (the colour of its opaque twin, not the picture over black). Read back,
// as decoders give such planes: the straight colour taken to linear light, then weighed by the alpha at its own
// depth, once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Read-only planes of any layout and depth with an alpha plane, owned by vectors: luma rising across the columns,
// chroma a little off neutral, alpha codes stepping through transparent, opaque and values between 8-bit steps, or
// opaque everywhere.
enum class Alpha { stepping, opaque };
struct ReadPlanes {
    YCbCrPlanesView view;
    std::vector<std::uint16_t> words[4];
    std::vector<std::uint8_t> bytes[4];

    ReadPlanes(int bitDepth, bool subsampled, Alpha alpha) {
        view.width = w, view.height = h, view.bitDepth = bitDepth;
        view.halfWidthChroma = view.halfHeightChroma = subsampled;
        const int chromaW = subsampled ? (w + 1) / 2 : w, chromaH = subsampled ? (h + 1) / 2 : h;
        const int steps = 1 << (bitDepth - 8), opaque = (1 << bitDepth) - 1;
        const auto fill = [&](int plane, int planeW, int planeH, auto code) {
            for (int y = 0; y < planeH; ++y)
                for (int x = 0; x < planeW; ++x) {
                    words[plane].push_back(std::uint16_t(code(x)));
                    bytes[plane].push_back(std::uint8_t(code(x)));
                }
        };
        fill(0, w, h, [&](int x) { return (40 + 4 * x) * steps; });
        fill(1, chromaW, chromaH, [&](int) { return 150 * steps; });
        fill(2, chromaW, chromaH, [&](int) { return 110 * steps; });
        // 0, opaque, then codes that 8-bit alpha cannot hold (one code above a multiple of the 8-bit step's size).
        fill(3, w, h, [&](int x) {
            if (alpha == Alpha::opaque) return opaque;
            return x == 0 ? 0 : x == 1 ? opaque : std::min(opaque, x * (opaque / w) + 1);
        });
        const int size = bitDepth == 8 ? 1 : 2;
        for (int i = 0; i < 3; ++i) {
            view.planes[i] = bitDepth == 8 ? bytes[i].data() : reinterpret_cast<const std::uint8_t*>(words[i].data());
            view.bytesPerRow[i] = std::ptrdiff_t(i == 0 ? w : chromaW) * size;
        }
        view.alpha = bitDepth == 8 ? bytes[3].data() : reinterpret_cast<const std::uint8_t*>(words[3].data());
        view.alphaBytesPerRow = std::ptrdiff_t(w) * size;
    }
    double alphaOf(int x) const { return words[3][std::size_t(x)] / double((1 << view.bitDepth) - 1); }
};

TEST(YCbCrAlpha, AStraightPictureIsPremultipliedInLinearLightAtItsOwnDepth) {
    struct Layout {
        const char* name;
        int bitDepth;
        bool subsampled;
    };
    for (const Layout layout :
         {Layout{"8-bit 4:2:0", 8, true}, Layout{"10-bit 4:4:4", 10, false}, Layout{"12-bit 4:4:4", 12, false}}) {
        SCOPED_TRACE(layout.name);
        const ReadPlanes withAlpha(layout.bitDepth, layout.subsampled, Alpha::stepping);
        // The same colours fully covering: their straight colour in linear light, read the same way.
        const ReadPlanes opaque(layout.bitDepth, layout.subsampled, Alpha::opaque);
        const auto encoding = YCbCrEncoding::bt709();
        const Image picture = imageFromYCbCr(withAlpha.view, encoding, ColorSpace::sRGB, nullptr);
        const std::vector<float> weighed = renderWorking(picture, {0, 0, w, h});
        const std::vector<float> straight =
            renderWorking(imageFromYCbCr(opaque.view, encoding, ColorSpace::sRGB, nullptr), {0, 0, w, h});
        // Over a background: where the alpha is below 1 the background shows through, so it must be drawn there.
        const std::vector<float> over =
            renderWorking(picture.compositedOver(Image::constantColor(Color{1, 0, 0, 1})), {0, 0, w, h});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                SCOPED_TRACE("column " + std::to_string(x) + ", row " + std::to_string(y));
                const std::size_t i = (std::size_t(y) * w + std::size_t(x)) * 4;
                const float a = float(withAlpha.alphaOf(x));
                ASSERT_FLOAT_EQ(weighed[i + 3], a) << "alpha at the plane's own depth";
                for (int c = 0; c < 3; ++c) {
                    // linear(straight) × a: the straight colour's light weighed, not its code.
                    EXPECT_NEAR(weighed[i + std::size_t(c)], straight[i + std::size_t(c)] * a, 1e-6f)
                        << "channel " << c;
                    const float background = c == 0 ? 1.0f : 0.0f;
                    EXPECT_NEAR(over[i + std::size_t(c)], straight[i + std::size_t(c)] * a + background * (1 - a),
                                1e-5f)
                        << "channel " << c << " over the background";
                }
            }
    }
}

TEST(YCbCrAlpha, ALayoutConversionCarriesTheSourceAlphaOverEveryCode) {
    const ReadPlanes source(12, false, Alpha::stepping);
    Planes444 converted(w, h, true);
    convertYCbCrLayout(source.view, converted.view);
    for (int x = 0; x < w; ++x) {
        SCOPED_TRACE("column " + std::to_string(x));
        // 4095 is 1023: the full range of codes, not a shift by two bits.
        EXPECT_EQ(converted.sample(3, x, 0), std::lround(source.words[3][std::size_t(x)] * 1023.0 / 4095.0));
        EXPECT_EQ(converted.sample(0, x, 0), (40 + 4 * x) * 4) << "colour codes carried over as without alpha";
    }
    // Straight colour without its alpha would show what the alpha hides.
    Planes444 opaque(w, h, false);
    EXPECT_THROW(convertYCbCrLayout(source.view, opaque.view), std::invalid_argument);
}

}  // namespace
