// A source-over composite does not render what an opaque picture on top hides: a stack of full-frame
// layers costs one layer. What is rendered must not change.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ImagingTestSupport.h"
#include "Platform/Imaging/BlendFilters.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/Internal/ImageNode.h"
#include "Platform/Imaging/YCbCr.h"

namespace {

using namespace Platform::Imaging;
using namespace ImagingTest;

/// Opaque 4:2:0 planes of a varied picture (Y' ramps, chroma alternates).
struct Planes {
    int width;
    int height;
    std::vector<std::uint8_t> y, cb, cr;

    Planes(int w, int h, int seed) : width(w), height(h) {
        y.resize(std::size_t(w) * h);
        cb.resize(std::size_t(w / 2) * (h / 2));
        cr.resize(cb.size());
        for (std::size_t i = 0; i < y.size(); ++i) y[i] = std::uint8_t(16 + (i * 7 + seed * 31) % 220);
        for (std::size_t i = 0; i < cb.size(); ++i) {
            cb[i] = std::uint8_t(60 + (i * 13 + seed) % 140);
            cr[i] = std::uint8_t(200 - (i * 5 + seed) % 140);
        }
    }
    Image image() const {
        YCbCr420View view;
        view.planes[0] = y.data();
        view.planes[1] = cb.data();
        view.planes[2] = cr.data();
        view.bytesPerRow[0] = width;
        view.bytesPerRow[1] = view.bytesPerRow[2] = width / 2;
        view.width = width;
        view.height = height;
        return imageFromYCbCr420(view, YCbCrEncoding::bt709(), ColorSpace::sRGB, nullptr);
    }
};

// A small picture scaled up into a placed rectangle, the way a video layer is fitted to the render size.
Image fitted(const Image& picture, double scale, double dx, double dy, bool clampEdges) {
    const Image source = clampEdges ? picture.clampedToExtent() : picture;
    const Rect extent = picture.extent();
    return source.transformed({scale, 0, 0, scale, dx, dy})
        .cropped({dx, dy, extent.width * scale, extent.height * scale});
}

struct StackCase {
    std::string name;
    std::function<Image(const Image& bottom)> top;  // the layer put over `bottom`
    BlendMode mode;
    bool bottomHidden;
};

class HiddenLayerTest : public ::testing::Test {
protected:
    Planes lower{16, 12, 1};
    Planes upper{16, 12, 2};
    Bgra8Frame translucent = withAlphaRamp(realFrame(16, 12));
    const PixelRect render{0, 0, 200, 120};
};

TEST_F(HiddenLayerTest, AnOpaqueLayerOnTopHidesWhatIsUnderItAndThePictureStaysTheSame) {
    const Image upperImage = upper.image();
    const Image translucentImage = Image::fromPixels(translucent.view(), ColorSpace::sRGB);
    const std::vector<StackCase> cases = {
        {"opaque fitted layer over the same placement",
         [&](const Image&) { return fitted(upperImage, 9, 28, 6, true); }, BlendMode::normal, true},
        {"a layer placed a little off", [&](const Image&) { return fitted(upperImage, 8.5, 29.5, 9, true); },
         BlendMode::normal, false},
        {"edges fading (not clamped)", [&](const Image&) { return fitted(upperImage, 9, 28, 6, false); },
         BlendMode::normal, false},
        {"a smaller layer on top", [&](const Image&) { return fitted(upperImage, 4, 60, 30, true); }, BlendMode::normal,
         false},
        {"a layer with alpha", [&](const Image&) { return fitted(translucentImage, 9, 28, 6, true); },
         BlendMode::normal, false},
        {"multiply", [&](const Image&) { return fitted(upperImage, 9, 28, 6, true); }, BlendMode::multiply, false},
        {"opaque colour everywhere",
         [&](const Image&) {
             return Image::constantColor(Color{0.2, 0.4, 0.6, 1});
         },
         BlendMode::normal, true},
        {"two hidden layers under an opaque one",
         [&](const Image& bottom) { return fitted(upperImage, 9, 28, 6, true).compositedOver(bottom); },
         BlendMode::normal, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Image bottom = fitted(lower.image(), 9, 28, 6, true);
        const Image top = c.top(bottom);
        const Image stack = blend(top, bottom, c.mode);
        Internal::RenderPlan plan(*stack.node(), render);
        // The bottom is reached through the top too in the last case: hidden there as well.
        EXPECT_EQ(plan.regionOf(*bottom.node()).isEmpty(), c.bottomHidden);
        if (c.bottomHidden) {
            EXPECT_LT(maxDifference(renderWorking(stack, render), renderWorking(top, render)), 1e-6f)
                << "what an opaque layer hides does not show through";
        }
    }
}

TEST_F(HiddenLayerTest, ALayerPlacedOverPartOfTheOneBelowLeavesTheRestToShow) {
    const Image bottom = fitted(lower.image(), 9, 28, 6, true);
    const Image top = fitted(upper.image(), 9, 100, 6, true);  // shifted right: the bottom's left part shows
    const Image stack = top.compositedOver(bottom);
    const auto pixels = renderWorking(stack, render);
    const auto alone = renderWorking(bottom, render);
    // A pixel of the bottom layer left of the top one.
    const std::size_t at = (std::size_t(render.height - 1 - 50) * render.width + 50) * 4;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(pixels[at + k], alone[at + k]);
}

}  // namespace
