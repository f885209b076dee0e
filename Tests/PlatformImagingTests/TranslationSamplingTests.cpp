// Pure translations are sampled row by row instead of through the general resampler; both must give the
// same pixels.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ImagingTestSupport.h"
#include "Platform/Imaging/BlendFilters.h"
#include "Platform/Imaging/BlurFilters.h"
#include "Platform/Imaging/Geometry.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/Internal/GeometryNodes.h"

namespace {

using namespace Platform::Imaging;
using namespace ImagingTest;
using Internal::ResampleNode;

/// `image` translated through the general resampler (materialised plane, four neighbours per pixel).
Image generallyTranslated(const Image& image, double dx, double dy) {
    return Image(std::make_shared<ResampleNode>(image.node(), AffineTransform::translation(dx, dy),
                                                ResampleNode::Sampling::general));
}

struct TranslationCase {
    double dx;
    double dy;
    PixelRect bounds;
};

std::string describe(const TranslationCase& c) {
    return "translation (" + std::to_string(c.dx) + ", " + std::to_string(c.dy) + ") over bounds (" +
           std::to_string(c.bounds.x) + ", " + std::to_string(c.bounds.y) + ", " + std::to_string(c.bounds.width) +
           " × " + std::to_string(c.bounds.height) + ")";
}

// Offsets: fractional in x, y or both, negative, below a pixel, larger than the picture; bounds cover
// the whole moved picture with a margin, cut it partly, or lie wider than one render span (256 pixels).
const TranslationCase kCases[] = {
    {0.25, 0, {-4, -4, 308, 32}},
    {-0.6, 0, {-4, -4, 308, 32}},
    {0, 0.37, {-4, -4, 308, 32}},
    {0, -1.75, {-4, -4, 308, 32}},
    {2.5, -3.25, {-4, -8, 308, 40}},
    {-0.001, 0.999, {0, 0, 300, 24}},
    {7, 0.5, {0, 0, 300, 24}},
    {-3.5, 4, {-10, -2, 280, 40}},
    {310.3, 0, {0, 0, 640, 24}},
    {-320.75, -30.5, {-700, -60, 720, 100}},
    {150.125, 10.625, {120, 12, 200, 10}},
    {-0.5, -0.5, {-1, -1, 3, 3}},
    {40.9, -20.2, {0, 0, 100, 30}},
};

class TranslationSampling : public ::testing::Test {
protected:
    static void SetUpTestSuite() { frame_ = std::make_unique<Bgra8Frame>(withAlphaRamp(realFrame(300, 24))); }
    static void TearDownTestSuite() { frame_.reset(); }

    static Image picture() { return Image::fromPixels(frame_->view(), ColorSpace::sRGB); }

    static void expectSameAsGeneralPath(const Image& image, const char* what) {
        for (const TranslationCase& c : kCases) {
            SCOPED_TRACE(std::string(what) + ", " + describe(c));
            const Image fast = image.translated(c.dx, c.dy);
            const Image general = generallyTranslated(image, c.dx, c.dy);
            EXPECT_EQ(fast.extent(), general.extent());
            EXPECT_LE(maxDifference(renderWorking(fast, c.bounds), renderWorking(general, c.bounds)), 1e-5f);
        }
    }

    static std::unique_ptr<Bgra8Frame> frame_;
};

std::unique_ptr<Bgra8Frame> TranslationSampling::frame_;

TEST_F(TranslationSampling, MatchesTheGeneralResamplerForPixelPictures) {
    expectSameAsGeneralPath(picture(), "pixels");
}

// Inputs that are materialised (blur) or cut (crop) only hold the pixels the render asked for: the
// sampler must not read outside them.
TEST_F(TranslationSampling, MatchesTheGeneralResamplerForMaterialisedAndCroppedInputs) {
    expectSameAsGeneralPath(gaussianBlur(picture(), 2), "blurred");
    expectSameAsGeneralPath(picture().cropped({20.5, 3.25, 200, 15}), "cropped");
    expectSameAsGeneralPath(picture().translated(0.3, -0.45), "translated twice");
    expectSameAsGeneralPath(picture().translated(11, -2), "whole-pixel offset first");
}

TEST_F(TranslationSampling, MatchesTheGeneralResamplerUnderACompositeAndCrop) {
    // The shape of a push transition: both pictures moved by fractions, one over the other, cropped.
    const Image moved = picture().translated(-120.4, 0).compositedOver(picture().translated(179.6, 0.3));
    const Image general =
        generallyTranslated(picture(), -120.4, 0).compositedOver(generallyTranslated(picture(), 179.6, 0.3));
    const Rect crop{0, 0, 300, 24};
    const PixelRect bounds{-2, -2, 304, 28};
    EXPECT_LE(maxDifference(renderWorking(moved.cropped(crop), bounds), renderWorking(general.cropped(crop), bounds)),
              1e-5f);
}

}  // namespace
