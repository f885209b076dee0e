// Generators: constant colours and linear gradients.

#include <gtest/gtest.h>

#include "ImagingTestSupport.h"
#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/FilterRegistry.h"
#include "Platform/Imaging/GeneratorFilters.h"

namespace {

using namespace Platform::Imaging;
using namespace ImagingTest;

TEST(Generators, ConstantColourIsTheColourInTheWorkingSpaceEverywhere) {
    const Image grey =
        FilterRegistry::shared().apply(FilterName::constantColorGenerator, {{"inputColor", Color{0.5, 0.5, 0.5, 0.5}}});
    EXPECT_TRUE(grey.extent().isInfinite());
    // Two neighbouring pixels far from the origin: out[4] is the red of the second one.
    const auto out = renderWorking(grey, {-1000, 5000, 2, 1});
    // The colour is given straight and sRGB encoded. It is linearised first and multiplied by
    // alpha afterwards, about 0.214 * 0.5 = 0.107.
    EXPECT_NEAR(out[0], Transfer::srgbToLinear(0.5) * 0.5, 1e-6);
    EXPECT_FLOAT_EQ(out[3], 0.5f);
    EXPECT_EQ(out[0], out[4]);
    // With no inputs at all the generator falls back to opaque black.
    const auto black =
        renderWorking(FilterRegistry::shared().apply(FilterName::constantColorGenerator, {}), {0, 0, 1, 1});
    EXPECT_EQ(black, (std::vector<float>{0, 0, 0, 1}));
}

TEST(Generators, LinearGradientInterpolatesBetweenItsPointsAndHoldsBeyond) {
    const Image gradient =
        FilterRegistry::shared().apply(FilterName::linearGradient, {{"inputPoint0", Vector(0, 0)},
                                                                    {"inputPoint1", Vector(10, 0)},
                                                                    {"inputColor0", Color::white()},
                                                                    {"inputColor1", Color::black()}});
    EXPECT_TRUE(gradient.extent().isInfinite());
    // Covers x from -2 to 11, two pixels beyond each of the gradient's points.
    const auto out = renderWorking(gradient, {-2, 3, 14, 1});
    for (int x = -2; x < 12; ++x) {
        // The gradient is sampled at pixel centres: x = 0 gives t = 0.05 and so 0.95, while x = -2
        // clamps to 0 and x = 11 to 1.
        const float t = std::clamp((x + 0.5f) / 10.0f, 0.0f, 1.0f);
        EXPECT_NEAR(out[std::size_t(x + 2) * 4], 1 - t, 1e-6f) << x;
        EXPECT_FLOAT_EQ(out[std::size_t(x + 2) * 4 + 3], 1.0f);
    }
    // Vertical gradient (up), and coincident points giving the first colour.
    const auto up = renderWorking(linearGradient({0, 0}, {0, 4}, Color::black(), Color::white()), {0, 0, 1, 4});
    // Rows come top first, so index 0 is y = 3 with 3.5 / 4 = 0.875, and index 12, the fourth
    // pixel, is y = 0 with 0.5 / 4 = 0.125.
    EXPECT_NEAR(up[0], 0.875f, 1e-6f);  // top row, y = 3
    EXPECT_NEAR(up[12], 0.125f, 1e-6f);
    // Coincident points leave a gradient of zero length, where a position along it would mean
    // dividing by zero.
    const auto still = renderWorking(linearGradient({3, 3}, {3, 3}, Color{1, 0, 0, 1}, Color::black()), {0, 0, 1, 1});
    EXPECT_EQ(still, (std::vector<float>{1, 0, 0, 1}));
}

}  // namespace
