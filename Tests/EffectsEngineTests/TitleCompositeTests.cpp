// A title composited over a frame is blended only where it drew (its text, outline and shadow): the bytes must be
// those of the same title blended over the whole frame, wherever the title stands — partly off the frame, turned,
// faded — over 8-bit BGRA and 4:2:0 frames, written out as BGRA and as 4:2:0.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EffectsEngine/TitleRenderer.h"
#include "Platform/Imaging/ColorFilters.h"
#include "Platform/Imaging/Renderer.h"
#include "Platform/Imaging/YCbCr.h"
#include "Support/RenderedYCbCr.h"

// Named, so that its helpers do not meet other files' in a batched build.
namespace TitleCompositeTesting {

using namespace EffectsEngine;
namespace Imaging = Platform::Imaging;

namespace {

constexpr int W = 640;
constexpr int H = 360;
constexpr Imaging::PixelRect frameRect{0, 0, W, H};

const Imaging::Renderer& renderer() {
    static const Imaging::Renderer shared;
    return shared;
}

// An opaque frame with varied pixels, 8-bit BGRA.
Imaging::Image bgraFrame() {
    Imaging::PixelBuffer pixels(W, H, Imaging::PixelFormat::bgra8);
    for (int row = 0; row < H; ++row)
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = pixels.view().row(row) + 4 * x;
            p[0] = std::uint8_t(x + row);
            p[1] = std::uint8_t(row * 3 + x / 2);
            p[2] = std::uint8_t((x * row) % 253);
            p[3] = 255;
        }
    return Imaging::Image::fromPixels(std::move(pixels), Imaging::ColorSpace::sRGB);
}

// An opaque 8-bit 4:2:0 frame with varied codes, as a decoder gives it; the planes live as long as the picture.
Imaging::Image yuvFrame() {
    auto planes = std::make_shared<std::vector<std::uint8_t>>(std::size_t(W) * H * 3 / 2);
    for (std::size_t i = 0; i < std::size_t(W) * H; ++i) (*planes)[i] = std::uint8_t(16 + (i * 7) % 220);
    for (std::size_t i = std::size_t(W) * H; i < planes->size(); ++i) (*planes)[i] = std::uint8_t(60 + (i * 13) % 140);
    Imaging::YCbCr420View view;
    view.planes[0] = planes->data();
    view.planes[1] = planes->data() + std::size_t(W) * H;
    view.planes[2] = view.planes[1] + std::size_t(W / 2) * (H / 2);
    view.bytesPerRow[0] = W;
    view.bytesPerRow[1] = view.bytesPerRow[2] = W / 2;
    view.width = W;
    view.height = H;
    return Imaging::imageFromYCbCr420(view, Imaging::YCbCrEncoding::bt709(), Imaging::ColorSpace::sRGB, planes);
}

// The title with nothing to tell where it is transparent: its working values copied into full-frame floats.
Imaging::Image flattened(const Imaging::Image& title) {
    return Imaging::Image::fromPixels(
        renderer().render(title, frameRect, Imaging::PixelFormat::rgbaFloat, Imaging::ColorSpace::unmanaged),
        Imaging::ColorSpace::unmanaged);
}

// A layer's opacity, as the compositor applies it.
Imaging::Image atOpacity(const Imaging::Image& picture, double opacity) {
    if (!(opacity < 1)) return picture;
    Imaging::ColorMatrixParameters p;
    p.alpha = {0, 0, 0, opacity};
    return Imaging::colorMatrix(picture, p);
}

std::vector<std::uint8_t> bgraBytes(const Imaging::Image& image) {
    const Imaging::PixelBuffer out =
        renderer().render(image, frameRect, Imaging::PixelFormat::bgra8, Imaging::ColorSpace::sRGB);
    return {out.data(), out.data() + std::size_t(out.bytesPerRow()) * H};
}

std::vector<std::uint8_t> yuvBytes(const Imaging::Image& image) { return TestSupport::renderedYCbCr420(image, W, H); }

struct PlacementCase {
    std::string name;
    TitlePoint position;
    double opacity = 1;
    double rotation = 0;
    double layerOpacity = 1;
};

}  // namespace

TEST(TitleComposite, BlendingOnlyWhereTheTitleDrewGivesTheWholeFrameBlendsBytes) {
    const std::vector<PlacementCase> cases{
        {"centred", {0.5, 0.5}},
        {"partly off the left edge", {0.05, 0.5}},
        {"partly off the right edge", {0.97, 0.4}},
        {"partly off the top", {0.5, 0.99}},
        {"partly off the bottom-left corner", {0.02, 0.01}},
        {"off the frame", {1.8, 0.5}},
        {"turned", {0.45, 0.55}, 1, 0.4},
        {"faded", {0.5, 0.3}, 0.45},
        {"at a layer's opacity", {0.6, 0.6}, 1, 0, 0.6},
    };
    const std::vector<std::pair<std::string, Imaging::Image>> frames{{"BGRA", bgraFrame()}, {"4:2:0", yuvFrame()}};
    for (const PlacementCase& c : cases) {
        TitleTemplate t = TitleTemplate::centerTitle("The Long Road Home\nA film about titles");
        t.fontSize = 40;
        t.position = c.position;
        t.opacity = c.opacity;
        t.rotation = c.rotation;
        const Imaging::Image title = TitleRenderer().render(t, {W, H});
        for (const auto& [frameName, frame] : frames) {
            SCOPED_TRACE(c.name + " over " + frameName);
            const Imaging::Image tested = atOpacity(title, c.layerOpacity).compositedOver(frame);
            const Imaging::Image reference = atOpacity(flattened(title), c.layerOpacity).compositedOver(frame);
            EXPECT_EQ(bgraBytes(tested), bgraBytes(reference));
            EXPECT_EQ(yuvBytes(tested), yuvBytes(reference));
        }
    }
}

}  // namespace TitleCompositeTesting
