// Gaussian blur against OpenCV, and luminance sharpening against its definition.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include <opencv2/imgproc.hpp>

#include "ImagingTestSupport.h"
#include "Platform/Imaging/BlurFilters.h"
#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/FilterRegistry.h"

namespace {

using namespace Platform::Imaging;
using namespace ImagingTest;

// Renders blurred and sharpened images to float pixels in the working space and compares them with
// references built from the unfiltered render of the same image. Both sides start from identical
// input, so a difference comes from the filter and not from colour decoding. OpenCV supplies the
// reference blur, and the sharpening reference is assembled by hand on top of it. Other checks
// need no reference: total coverage, extent growth, limits on huge radii, and settings that must
// leave the image's recipe untouched.
constexpr int kBlurFrameWidth = 320;
constexpr int kBlurFrameHeight = 240;

// Wraps the vector's storage without copying, so the vector must outlive the matrix and must not
// be resized meanwhile. It has to hold width * height * channels floats; nothing here checks that.
// OpenCV takes rows first, hence height before width.
cv::Mat asMat(std::vector<float>& pixels, int width, int height, int channels = 4) {
    return cv::Mat(height, width, CV_32FC(channels), pixels.data());
}

class GaussianBlurAgainstOpenCV : public ::testing::TestWithParam<double> {};

TEST_P(GaussianBlurAgainstOpenCV, AgreesWithinOneLevelInsideTheExtent) {
    const double radius = GetParam();
    const Bgra8Frame frame = withAlphaRamp(realFrame(kBlurFrameWidth, kBlurFrameHeight));
    const Image image = Image::fromPixels(frame.view(), ColorSpace::sRGB);
    const PixelRect bounds{0, 0, kBlurFrameWidth, kBlurFrameHeight};

    // The editor's blur of a picture: clamp to the extent, blur, crop back.
    const Image blurred =
        FilterRegistry::shared()
            .apply(FilterName::gaussianBlur, {{"inputImage", image.clampedToExtent()}, {"inputRadius", radius}})
            .cropped(image.extent());
    auto ours = renderWorking(blurred, bounds);

    auto input = renderWorking(image, bounds);
    cv::Mat reference;
    // The radius is passed as OpenCV's sigma, and the empty size lets OpenCV derive the kernel
    // size from it. Replicated borders match the clamped extent of our input; another border mode
    // would differ near the edges.
    cv::GaussianBlur(asMat(input, kBlurFrameWidth, kBlurFrameHeight), reference, cv::Size(0, 0), radius, radius,
                     cv::BORDER_REPLICATE);
    std::vector<float> expected;
    // Reads the matrix as one flat run, which holds because OpenCV allocates this output itself,
    // without gaps between rows.
    expected.assign(reinterpret_cast<const float*>(reference.data),
                    reinterpret_cast<const float*>(reference.data) + input.size());
    EXPECT_LE(maxDifference(ours, expected), 1.0f / 255) << "radius " << radius;
    // In fact far closer: the sampled kernel is OpenCV's, the recursive one within 3·10⁻⁴.
    EXPECT_LE(maxDifference(ours, expected), 3e-4f) << "radius " << radius;
}

INSTANTIATE_TEST_SUITE_P(Radii, GaussianBlurAgainstOpenCV, ::testing::Values(0.8, 1.5, 2.9, 3.0, 10.0, 25.0));

TEST(GaussianBlur, GrowsTheExtentAndKeepsTheTotalCoverage) {
    const Image square = Image::constantColor(Color::white()).cropped({0, 0, 20, 10});
    for (double radius : {2.0, 6.0}) {
        const Image blurred = gaussianBlur(square, radius);
        const int reach = gaussianReach(radius);
        EXPECT_EQ(blurred.extent(), (Rect{-double(reach), -double(reach), 20.0 + 2 * reach, 10.0 + 2 * reach}));
        const PixelRect bounds = PixelRect::enclosing(blurred.extent());
        const auto out = renderWorking(blurred, bounds);
        double coverage = 0;
        // Starts at 3 and steps by 4 to sum alpha alone. Blurring only spreads coverage, so the
        // opaque 20 x 10 square must still total 200 once the grown extent is included.
        for (std::size_t i = 3; i < out.size(); i += 4) coverage += out[i];
        EXPECT_NEAR(coverage, 200.0, 0.05) << radius;
        // Corners fade; the centre of a wide area stays nearly opaque.
        EXPECT_LT(out[3], 0.01f);
    }
    EXPECT_TRUE(gaussianBlur(square, 0).isSameRecipe(square));
    EXPECT_TRUE(gaussianBlur(square, -3).isSameRecipe(square));
}

// A radius from outside (a million, or enough to overflow pixel arithmetic) is limited, so the render
// stays quick and its sizes stay within range.
TEST(GaussianBlur, HugeRadiiAreLimited) {
    const Image square = Image::constantColor(Color::white()).cropped({0, 0, 16, 16});
    for (double radius : {1e6, 3e8, 1e300}) {
        const Image blurred = gaussianBlur(square, radius);
        EXPECT_EQ(blurred.extent(), gaussianBlur(square, maxBlurRadius).extent()) << radius;
        const auto out = renderWorking(blurred, {0, 0, 16, 16});
        EXPECT_EQ(out.size(), 16u * 16 * 4);
        EXPECT_FALSE(sharpenLuminance(square, 0.5, radius).extent().isEmpty());
    }
    EXPECT_EQ(gaussianReach(1e300), gaussianReach(maxBlurRadius));
    const PixelRect grown = PixelRect{0, 0, 10, 10}.grownBy(2'000'000'000, 2'000'000'000);
    // Growing by the full amount would need a width of 4,000,000,010, beyond a 32-bit int. The
    // limited rectangle starts at -2^29 and is 2^30 wide, so its far edge, 2^29, also fits.
    EXPECT_EQ(grown, (PixelRect{-(1 << 29), -(1 << 29), 1 << 30, 1 << 30}));
}

TEST(SharpenLuminance, AddsTheLuminanceDetailToEveryComponent) {
    const Bgra8Frame frame = realFrame(kBlurFrameWidth, kBlurFrameHeight);
    const Image image = Image::fromPixels(frame.view(), ColorSpace::sRGB);
    const PixelRect bounds{0, 0, kBlurFrameWidth, kBlurFrameHeight};
    constexpr double sharpness = 0.8, radius = 1.69;
    const auto ours = renderWorking(
        FilterRegistry::shared().apply(FilterName::sharpenLuminance,
                                       {{"inputImage", image}, {"inputSharpness", sharpness}, {"inputRadius", radius}}),
        bounds);
    auto input = renderWorking(image, bounds);
    std::vector<float> luminance(std::size_t(kBlurFrameWidth) * kBlurFrameHeight);
    for (std::size_t i = 0; i < luminance.size(); ++i) {
        // The weights add up to 1, so a grey pixel's luminance equals its component value.
        luminance[i] = 0.2126f * input[4 * i] + 0.7152f * input[4 * i + 1] + 0.0722f * input[4 * i + 2];
    }
    cv::Mat blurred;
    cv::GaussianBlur(asMat(luminance, kBlurFrameWidth, kBlurFrameHeight, 1), blurred, cv::Size(0, 0), radius, radius,
                     cv::BORDER_REPLICATE);
    std::vector<float> expected(input.size());
    for (std::size_t i = 0; i < luminance.size(); ++i) {
        // Turns the flat index into row and column: with width 320, i = 325 is row 1, column 5.
        const float detail =
            float(sharpness) * (luminance[i] - blurred.at<float>(int(i) / kBlurFrameWidth, int(i) % kBlurFrameWidth));
        // Adding one detail value to all three components keeps the differences between them;
        // alpha is copied unchanged.
        for (std::size_t k = 0; k < 3; ++k) expected[4 * i + k] = input[4 * i + k] + detail;
        expected[4 * i + 3] = input[4 * i + 3];
    }
    EXPECT_LT(maxDifference(ours, expected), 1e-5f);

    EXPECT_TRUE(sharpenLuminance(image, 0, 2).isSameRecipe(image));
    // A flat picture has no detail to add (up to the recursive blur's accuracy, times the sharpness).
    const Image flat = Image::constantColor({0.3, 0.5, 0.7, 1}).cropped({0, 0, 16, 16});
    // This also covers the borders: if the blur faded towards transparency there, luminance would
    // exceed its blurred value and edge pixels would brighten.
    EXPECT_LT(
        maxDifference(renderWorking(sharpenLuminance(flat, 2, 3), {0, 0, 16, 16}), renderWorking(flat, {0, 0, 16, 16})),
        4e-4f);
    EXPECT_LT(
        maxDifference(renderWorking(sharpenLuminance(flat, 2, 1), {0, 0, 16, 16}), renderWorking(flat, {0, 0, 16, 16})),
        1e-6f);
}

}  // namespace
