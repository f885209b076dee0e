// A picture known transparent outside a rectangle (a drawing cropped to where it painted, moved, faded, stacked)
// is blended over its backdrop only inside that rectangle. The bytes must be those of the same picture blended over
// the whole frame; and the rectangle found around a drawing must hold every byte that is not zero.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ImagingTestSupport.h"
#include "Platform/Imaging/ColorFilters.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/PaintedBounds.h"
#include "Platform/Imaging/Renderer.h"
#include "Platform/Imaging/YCbCr.h"
#include "Support/RenderedYCbCr.h"

namespace {

using namespace Platform::Imaging;
using ImagingTest::withOpacity;

constexpr int W = 96;
constexpr int H = 64;
constexpr PixelRect frameRect{0, 0, W, H};

struct BoundsCase {
    std::string name;
    PixelFormat format;
    int width;
    int height;
    std::vector<std::pair<int, int>> bytes;  // (row from the top, byte within the row) set to 1
    PixelRect expected;                      // image space, y up
};

TEST(PaintedBounds, HoldsEveryByteThatIsNotZero) {
    // Rows of 100 BGRA pixels (400 bytes) pass the word-at-a-time loops and their tails; one byte of a pixel marks it.
    const std::vector<BoundsCase> cases{
        {"all zero", PixelFormat::bgra8, 100, 10, {}, {}},
        {"one byte in the middle", PixelFormat::bgra8, 100, 10, {{4, 201}}, {50, 5, 1, 1}},
        {"alpha alone", PixelFormat::bgra8, 100, 10, {{0, 3}}, {0, 9, 1, 1}},
        {"the last byte of the buffer", PixelFormat::bgra8, 100, 10, {{9, 399}}, {99, 0, 1, 1}},
        {"corners", PixelFormat::bgra8, 100, 10, {{0, 0}, {9, 399}}, {0, 0, 100, 10}},
        {"left edge grows on a later row", PixelFormat::bgra8, 100, 10, {{2, 200}, {7, 41}}, {10, 2, 41, 6}},
        {"right edge grows on a later row", PixelFormat::bgra8, 100, 10, {{2, 200}, {7, 397}}, {50, 2, 50, 6}},
        {"first byte of a tail past the last word", PixelFormat::bgra8, 100, 3, {{1, 384}}, {96, 1, 1, 1}},
        {"one-byte pixels", PixelFormat::r8, 37, 5, {{1, 3}, {3, 36}}, {3, 1, 34, 3}},
        {"float pixels", PixelFormat::rgbaFloat, 9, 4, {{2, 16 * 8 + 15}}, {8, 1, 1, 1}},
        {"a single pixel", PixelFormat::bgra8, 1, 1, {{0, 2}}, {0, 0, 1, 1}},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(c.name);
        PixelBuffer pixels(c.width, c.height, c.format);
        for (int row = 0; row < c.height; ++row)
            std::fill(pixels.view().row(row), pixels.view().row(row) + pixels.bytesPerRow(), std::uint8_t{0});
        for (const auto& [row, byte] : c.bytes) pixels.view().row(row)[byte] = 1;
        EXPECT_EQ(paintedBounds(pixels.view()), c.expected);
    }
}

// An opaque frame with varied pixels, 8-bit BGRA.
Image bgraFrame() {
    PixelBuffer pixels(W, H, PixelFormat::bgra8);
    for (int row = 0; row < H; ++row)
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = pixels.view().row(row) + 4 * x;
            p[0] = std::uint8_t(x * 5 + row);
            p[1] = std::uint8_t(row * 7 + x * 3);
            p[2] = std::uint8_t((x * row) % 251);
            p[3] = 255;
        }
    return Image::fromPixels(std::move(pixels), ColorSpace::sRGB);
}

// An opaque 8-bit 4:2:0 frame with varied codes; the planes live as long as the picture.
Image yuvFrame() {
    struct Planes {
        std::vector<std::uint8_t> y, cb, cr;
    };
    auto planes = std::make_shared<Planes>();
    planes->y.resize(std::size_t(W) * H);
    planes->cb.resize(std::size_t(W / 2) * (H / 2));
    planes->cr.resize(planes->cb.size());
    for (std::size_t i = 0; i < planes->y.size(); ++i) planes->y[i] = std::uint8_t(16 + (i * 7) % 220);
    for (std::size_t i = 0; i < planes->cb.size(); ++i) {
        planes->cb[i] = std::uint8_t(60 + (i * 13) % 140);
        planes->cr[i] = std::uint8_t(200 - (i * 5) % 140);
    }
    YCbCr420View view;
    view.planes[0] = planes->y.data();
    view.planes[1] = planes->cb.data();
    view.planes[2] = planes->cr.data();
    view.bytesPerRow[0] = W;
    view.bytesPerRow[1] = view.bytesPerRow[2] = W / 2;
    view.width = W;
    view.height = H;
    return imageFromYCbCr420(view, YCbCrEncoding::bt709(), ColorSpace::sRGB, planes);
}

// A translucent drawing of w × h pixels (soft edges, a hole of zeros inside) cropped to where it painted, the way
// a title hands its drawing over.
Image drawing(int w, int h, int seed) {
    PixelBuffer pixels(w + 6, h + 6, PixelFormat::bgra8);
    for (int row = 0; row < h + 6; ++row)
        for (int x = 0; x < w + 6; ++x) {
            std::uint8_t* p = pixels.view().row(row) + 4 * x;
            const bool inside = row >= 3 && row < h + 3 && x >= 3 && x < w + 3 && (x + row) % 11 != 0;
            const std::uint8_t alpha = inside ? std::uint8_t(40 + (x * 37 + row * 11 + seed) % 216) : 0;
            p[0] = std::uint8_t(alpha * ((x + seed) % 4) / 3);
            p[1] = std::uint8_t(alpha * (row % 3) / 2);
            p[2] = std::uint8_t(alpha / 2);
            p[3] = alpha;
        }
    const PixelRect painted = paintedBounds(pixels.view());
    return Image::fromPixels(std::move(pixels), ColorSpace::sRGB).cropped(painted.rect());
}

// A drawing of 70 × 14 pixels whose rows have wide transparent gaps (at both ends and 22 columns in the middle) and
// a transparent row, cropped to where it painted. In `space`; with `glow`, some pixels inside have alpha 0 under
// colour that is not (light added to the backdrop, where the space leaves it unmanaged).
Image gappedDrawing(int seed, ColorSpace space, bool glow) {
    PixelBuffer pixels(70, 14, PixelFormat::bgra8);
    for (int row = 0; row < 14; ++row)
        for (int x = 0; x < 70; ++x) {
            std::uint8_t* p = pixels.view().row(row) + 4 * x;
            const bool inside = row > 0 && row != 7 && ((x >= 3 && x < 23) || (x >= 45 && x < 67));
            const std::uint8_t alpha = inside ? std::uint8_t(30 + (x * 29 + row * 13 + seed) % 226) : 0;
            const bool glowing = glow && inside && (x + row + seed) % 5 == 0;
            p[0] = std::uint8_t(glowing ? 90 : alpha * ((x + seed) % 4) / 3);
            p[1] = std::uint8_t(glowing ? 40 : alpha * (row % 3) / 2);
            p[2] = std::uint8_t(glowing ? 25 : alpha / 2);
            p[3] = glowing ? 0 : alpha;
        }
    const PixelRect painted = paintedBounds(pixels.view());
    return Image::fromPixels(std::move(pixels), space).cropped(painted.rect());
}

// A drawing with nothing to tell where it is transparent: its working values copied into full-frame floats.
Image flattened(const Image& picture) {
    static const Renderer renderer;
    return Image::fromPixels(renderer.render(picture, frameRect, PixelFormat::rgbaFloat, ColorSpace::unmanaged),
                             ColorSpace::unmanaged);
}

std::vector<std::uint8_t> bgraBytes(const Image& image) {
    static const Renderer renderer;
    const PixelBuffer out = renderer.render(image, frameRect, PixelFormat::bgra8, ColorSpace::sRGB);
    return {out.data(), out.data() + std::size_t(out.bytesPerRow()) * H};
}

std::vector<std::uint8_t> yuvBytes(const Image& image) { return TestSupport::renderedYCbCr420(image, W, H); }

struct LayerCase {
    std::string name;
    // The layer made from drawings each placed by `placed` (as they are for the test; flattened, through no blend
    // at all, for the reference).
    std::function<Image(const std::function<Image(const Image&)>& placed)> layer;
};

TEST(PaintedRegion, BlendingOnlyWherePaintedGivesTheWholeFrameBlendsBytes) {
    const Image clear = Image::constantColor(Color::clear()).cropped(frameRect.rect());
    const std::vector<LayerCase> cases{
        {"moved into the frame",
         [&](const auto& placed) { return placed(drawing(30, 12, 1).translated(20, 30)).compositedOver(clear); }},
        {"partly off the left and bottom edges",
         [&](const auto& placed) { return placed(drawing(30, 12, 2).translated(-9, -5)).compositedOver(clear); }},
        {"partly off the right and top edges",
         [&](const auto& placed) {
             return placed(drawing(30, 12, 3).translated(W - 10, H - 4)).compositedOver(clear);
         }},
        {"outside the frame",
         [&](const auto& placed) { return placed(drawing(30, 12, 4).translated(W + 5, 0)).compositedOver(clear); }},
        {"two drawings, one over the other",
         [&](const auto& placed) {
             return placed(drawing(20, 8, 5).translated(10, 10))
                 .compositedOver(placed(drawing(14, 20, 6).translated(50, 30)))
                 .compositedOver(clear);
         }},
        {"with wide gaps in its rows, moved into the frame",
         [&](const auto& placed) {
             return placed(gappedDrawing(8, ColorSpace::sRGB, false).translated(13, 21)).compositedOver(clear);
         }},
        {"with wide gaps, partly off the left edge",
         [&](const auto& placed) {
             return placed(gappedDrawing(9, ColorSpace::sRGB, false).translated(-30, 40)).compositedOver(clear);
         }},
        {"two drawings side by side on the same rows",
         [&](const auto& placed) {
             return placed(gappedDrawing(10, ColorSpace::sRGB, false).translated(-40, 5))
                 .compositedOver(placed(drawing(12, 10, 11).translated(58, 9)))
                 .compositedOver(clear);
         }},
        {"a drawing inside the gap of another over it",
         [&](const auto& placed) {
             return placed(gappedDrawing(13, ColorSpace::sRGB, false).translated(10, 20))
                 .compositedOver(placed(drawing(8, 4, 14).translated(36, 22)))
                 .compositedOver(clear);
         }},
        {"with light where alpha is zero, unmanaged",
         [&](const auto& placed) {
             return placed(gappedDrawing(12, ColorSpace::unmanaged, true).translated(20, 30)).compositedOver(clear);
         }},
        {"at a layer's opacity",
         [&](const auto& placed) {
             return withOpacity(placed(drawing(30, 12, 7).translated(33, 17)).compositedOver(clear), 0.55);
         }},
    };
    const std::vector<std::pair<std::string, Image>> frames{{"BGRA", bgraFrame()}, {"4:2:0", yuvFrame()}};
    const auto itself = [](const Image& picture) { return picture; };
    const auto flat = [](const Image& picture) { return flattened(picture); };
    for (const LayerCase& c : cases) {
        for (const auto& [frameName, frame] : frames) {
            SCOPED_TRACE(c.name + " over " + frameName);
            const Image tested = c.layer(itself).compositedOver(frame);
            const Image reference = c.layer(flat).compositedOver(frame);
            EXPECT_EQ(bgraBytes(tested), bgraBytes(reference));
            EXPECT_EQ(yuvBytes(tested), yuvBytes(reference));
        }
    }
}

// Over a backdrop known transparent (the clear colour a title is composited over for the frame's extent), a
// picture is rendered in place rather than blended into a backdrop of zeros: the bytes must be those of the blend
// over zeros that are not known to be zeros, alone and over a frame, for drawings and for float pixels whose alpha is
// infinite or NaN (which the blend over zeros turns to NaN).
TEST(PaintedRegion, OverTheClearColourGivesTheBlendOverZeros) {
    const Image clear = Image::constantColor(Color::clear()).cropped(frameRect.rect());
    const Image zeros = flattened(clear);
    PixelBuffer odd(5, 3, PixelFormat::rgbaFloat);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float values[5][4] = {{0.2f, 0.1f, 0.3f, inf},
                                {0.5f, 0.4f, 0.3f, nan},
                                {0.1f, 0.2f, 0.3f, -inf},
                                {0.2f, 0.2f, 0.1f, 0.5f},
                                {-0.0f, 0.0f, -0.0f, 0.0f}};
    for (int row = 0; row < 3; ++row) std::memcpy(odd.view().row(row), values, sizeof values);
    const std::vector<std::pair<std::string, Image>> pictures{
        {"drawing", drawing(30, 12, 15).translated(20, 30)},
        {"drawing with gaps", gappedDrawing(16, ColorSpace::sRGB, false).translated(-5, 10)},
        {"float pixels, alpha infinite and NaN",
         Image::fromPixels(std::move(odd), ColorSpace::unmanaged).translated(40, 20)},
    };
    for (const auto& [name, picture] : pictures) {
        SCOPED_TRACE(name);
        EXPECT_EQ(bgraBytes(picture.compositedOver(clear)), bgraBytes(picture.compositedOver(zeros)));
        EXPECT_EQ(bgraBytes(picture.compositedOver(clear).compositedOver(bgraFrame())),
                  bgraBytes(picture.compositedOver(zeros).compositedOver(bgraFrame())));
    }
}

}  // namespace
