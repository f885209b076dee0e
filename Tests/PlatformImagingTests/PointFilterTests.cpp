// Point colour filters: identity parameters, their written definitions, fusion of chains, and the
// registry's handling of names and inputs.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "ImagingTestSupport.h"
#include "Platform/Imaging/ColorFilters.h"
#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/FilterRegistry.h"

namespace {

using namespace Platform::Imaging;
using namespace ImagingTest;

const FilterRegistry& registry() { return FilterRegistry::shared(); }

// The inputs are taken by value, so the image is added to a copy and one set of parameters can be
// used with several pictures. An image already among the inputs is replaced.
Image applyFilter(std::string_view name, const Image& image, FilterInputs inputs = {}) {
    inputs.set(InputKey::image, image);
    return registry().apply(name, inputs);
}

// One pixel of a premultiplied working colour, filtered, and read back.
std::array<float, 4> filteredPixel(const WorkingColor& color, const std::function<Image(const Image&)>& filter) {
    // The colour is cropped to one pixel and read back as floats, so no 8-bit rounding gets in and
    // the callers can ask for tolerances near 1e-6. Both the colour given and the result are
    // premultiplied; callers have to multiply or divide by alpha themselves.
    const Image pixel = Image::constantWorkingColor(color).cropped({0, 0, 1, 1});
    const auto out = renderWorking(filter(pixel), {0, 0, 1, 1});
    return {out[0], out[1], out[2], out[3]};
}

// The inputs leave out the image, which applyFilter adds.
struct IdentityCase {
    std::string_view name;
    FilterInputs inputs;
};

TEST(PointFilters, EveryPointFilterAtItsIdentityParametersReturnsItsInput) {
    // Empty inputs mean that the filter's own defaults must already change nothing. Others need
    // their neutral values spelled out: exposure, for one, defaults to 0.5 EV. Temperature and
    // tint is neutral whenever both whites are the same, whatever that white is.
    const std::vector<IdentityCase> cases{
        {FilterName::colorMatrix, {}},
        {FilterName::colorControls, {{"inputBrightness", 0.0}, {"inputContrast", 1.0}, {"inputSaturation", 1.0}}},
        {FilterName::exposureAdjust, {{"inputEV", 0.0}}},
        {FilterName::gammaAdjust, {{"inputPower", 1.0}}},
        {FilterName::hueAdjust, {{"inputAngle", 0.0}}},
        {FilterName::colorPolynomial, {}},
        {FilterName::colorClamp, {}},
        {FilterName::vibrance, {{"inputAmount", 0.0}}},
        {FilterName::temperatureAndTint,
         {{"inputNeutral", Vector(5000, 10)}, {"inputTargetNeutral", Vector(5000, 10)}}},
        {FilterName::toneCurve, {}},
    };
    // The second frame brings in alpha from 255 down to 40, so filters that work on straight
    // colour have to divide by alpha and multiply again without drifting.
    for (const Bgra8Frame& frame : {realFrame(160, 120), withAlphaRamp(realFrame(160, 120))}) {
        const Image image = Image::fromPixels(frame.view(), ColorSpace::sRGB);
        for (const IdentityCase& c : cases) {
            const Bgra8Frame out = renderBgra8(applyFilter(c.name, image, c.inputs), {0, 0, 160, 120});
            // One code of difference is allowed for rounding on the way from 8-bit sRGB to working
            // floats and back.
            EXPECT_LE(maxDifference(frame.bytes, out.bytes), 1) << c.name;
        }
    }
}

// The steps are nested like brackets: each inverse undoes the latest step not yet undone. The
// order matters, since gamma is not linear and cancels only next to its own inverse. An exposure
// of 1.5 EV multiplies by about 2.83, which lifts bright pixels above 1, so clamping between the
// steps would lose them for good.
TEST(PointFilters, FiltersFollowedByTheirInversesRunTheFusedChainAndComeBackToOne) {
    const Bgra8Frame frame = withAlphaRamp(realFrame(160, 120));
    Image image = Image::fromPixels(frame.view(), ColorSpace::sRGB);
    image = exposureAdjust(image, 1.5);
    image = hueAdjust(image, 0.7);
    image = temperatureAndTint(image, {4000, 20}, {7500, -5});
    image = gammaAdjust(image, 2.0);
    image = gammaAdjust(image, 0.5);
    // The inverse of a white mapping is the same filter with neutral and target swapped.
    image = temperatureAndTint(image, {7500, -5}, {4000, 20});
    image = hueAdjust(image, -0.7);
    image = exposureAdjust(image, -1.5);
    EXPECT_LE(maxDifference(frame.bytes, renderBgra8(image, {0, 0, 160, 120}).bytes), 1);
}

TEST(PointFilters, ColorControlsSaturateThenBrightenThenContrastOnStraightColour) {
    const auto out = filteredPixel({0.1f, 0.2f, 0.3f, 0.5f}, [](const Image& i) {
        return colorControls(i, {0.1, 1.5, 0.5});
    });
    const double straight[3] = {0.2, 0.4, 0.6};
    // Luma is taken from the straight colour: 0.0425 + 0.2861 + 0.0433 = 0.3719.
    const double luma = 0.2126 * 0.2 + 0.7152 * 0.4 + 0.0722 * 0.6;
    for (int k = 0; k < 3; ++k) {
        // Contrast turns about 0.5 and comes last, so it scales the brightness offset as well. For
        // red, 0.2 is drawn halfway to luma, 0.28596, then becomes 0.38596 with the brightness and
        // 0.32894 with the contrast. Multiplied by alpha 0.5 again, it is 0.16447.
        const double c = ((luma + 0.5 * (straight[k] - luma)) + 0.1 - 0.5) * 1.5 + 0.5;
        EXPECT_NEAR(out[std::size_t(k)], c * 0.5, 1e-6);
    }
    EXPECT_FLOAT_EQ(out[3], 0.5f);
}

TEST(PointFilters, ExposureGammaPolynomialClampAndMatrixFollowTheirFormulas) {
    const WorkingColor color{0.1f, 0.2f, 0.3f, 0.5f};  // straight (0.2, 0.4, 0.6)
    // One stop doubles the light. As a plain scale it gives the same result on premultiplied and
    // on straight colour, so 0.1 becomes 0.2 directly.
    auto out = filteredPixel(color, [](const Image& i) { return exposureAdjust(i, 1); });
    EXPECT_NEAR(out[0], 0.2f, 1e-6f);
    EXPECT_NEAR(out[2], 0.6f, 1e-6f);

    out = filteredPixel(color, [](const Image& i) { return gammaAdjust(i, 2); });
    // The power applies to straight colour: 0.4 squared is 0.16, and 0.08 after multiplying by
    // alpha. Squaring the premultiplied 0.2 would give 0.04 instead.
    EXPECT_NEAR(out[1], 0.4f * 0.4f * 0.5f, 1e-6f);

    // Coefficients run from the constant term upwards. Red becomes 0.1 + 0.5 · 0.2 + 1 · 0.04 =
    // 0.24 and alpha 0.5 · 0.5 = 0.25. Colour is multiplied by the new alpha, not the old one, so
    // red ends at 0.06. Green has no coefficients set here, keeps its straight 0.4 and ends at
    // 0.1.
    ColorPolynomialParameters polynomial;
    polynomial.red = {0.1, 0.5, 1, 0};
    polynomial.alpha = {0, 0.5, 0, 0};
    out = filteredPixel(color, [&](const Image& i) { return colorPolynomial(i, polynomial); });
    EXPECT_NEAR(out[3], 0.25f, 1e-6f);
    EXPECT_NEAR(out[0], (0.1f + 0.5f * 0.2f + 0.2f * 0.2f) * 0.25f, 1e-6f);
    EXPECT_NEAR(out[1], 0.4f * 0.25f, 1e-6f);

    // The limits hold for straight colour: red is 0.6 / 0.5 = 1.2 and is cut to 0.8, although the
    // premultiplied 0.6 lies below the limit. Alpha is cut from 0.5 to 0.4, and the result is 0.8
    // · 0.4 = 0.32.
    out = filteredPixel({0.6f, -0.1f, 0.3f, 0.5f}, [](const Image& i) {
        return colorClamp(i, {0, 0, 0, 0}, {0.8, 1, 1, 0.4});
    });
    EXPECT_NEAR(out[0], 0.8f * 0.4f, 1e-6f);
    EXPECT_NEAR(out[1], 0.0f, 1e-6f);
    EXPECT_NEAR(out[3], 0.4f, 1e-6f);

    // Opacity through the alpha row, as the compositor does it.
    ColorMatrixParameters opacity;
    // Only the alpha row is set, so straight colour stays as it is. The premultiplied colour still
    // halves with alpha: red goes from 0.4 to 0.2.
    opacity.alpha = {0, 0, 0, 0.5};
    out = filteredPixel({0.4f, 0.2f, 0.1f, 1.0f}, [&](const Image& i) { return colorMatrix(i, opacity); });
    EXPECT_NEAR(out[0], 0.2f, 1e-6f);
    EXPECT_NEAR(out[3], 0.5f, 1e-6f);
}

TEST(PointFilters, HueRotatesAboutTheGreyAxisAndVibranceSparesSaturatedColours) {
    // A third of a turn about the grey axis carries each primary onto the next, so pure red has to
    // arrive at pure green.
    auto out = filteredPixel({1, 0, 0, 1}, [](const Image& i) { return hueAdjust(i, 2 * std::numbers::pi / 3); });
    EXPECT_NEAR(out[0], 0, 1e-6);
    EXPECT_NEAR(out[1], 1, 1e-6);
    EXPECT_NEAR(out[2], 0, 1e-6);
    // Greys lie on the axis itself, so no angle may move them; 1.0 is just an angle without
    // symmetry.
    out = filteredPixel({0.3f, 0.3f, 0.3f, 1}, [](const Image& i) { return hueAdjust(i, 1.0); });
    EXPECT_NEAR(out[0], 0.3f, 1e-6f);
    EXPECT_NEAR(out[2], 0.3f, 1e-6f);

    // A separate statement of the formula to compare with. The farther apart the largest and
    // smallest components are, the weaker the effect. For (0.5, 0.4, 0.3) the spread is 0.2 and
    // the factor 1 + 0.8 · 0.8 = 1.64; for (1, 0, 0.1) the spread is 1, the factor 1, and the
    // colour stays unchanged. It takes straight colour, which equals the premultiplied one here
    // because alpha is 1.
    const auto vibrant = [](float r, float g, float b, float amount) {
        const float spread = std::clamp(std::max({r, g, b}) - std::min({r, g, b}), 0.0f, 1.0f);
        const float f = 1 + amount * (1 - spread);
        const float luma = 0.2126f * r + 0.7152f * g + 0.0722f * b;
        return std::array<float, 3>{luma + f * (r - luma), luma + f * (g - luma), luma + f * (b - luma)};
    };
    for (const auto& c : {std::array<float, 3>{0.5f, 0.4f, 0.3f}, std::array<float, 3>{1.0f, 0.0f, 0.1f}}) {
        out = filteredPixel({c[0], c[1], c[2], 1}, [](const Image& i) { return vibrance(i, 0.8); });
        const auto expected = vibrant(c[0], c[1], c[2], 0.8f);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(out[k], expected[k], 1e-6f);
    }
}

TEST(PointFilters, TemperatureAndTintMapTheNeutralWhiteOntoTheTargetWhite) {
    // sRGB primaries, D65: XYZ → linear RGB.
    const auto rgbOf = [](const WhitePoint& white) {
        const Point xy = whitePointChromaticity(white);
        // The chromaticity is turned into XYZ at luminance Y = 1. Both whites are scaled alike, so
        // the filtered neutral can be compared with the target component by component, without a
        // scale factor between them.
        const double X = xy.x / xy.y, Y = 1, Z = (1 - xy.x - xy.y) / xy.y;
        return std::array<float, 3>{float(3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z),
                                    float(-0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z),
                                    float(0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z)};
    };
    const WhitePoint neutral{4000, 15}, target{6500, 0};
    const auto from = rgbOf(neutral), to = rgbOf(target);
    const auto out = filteredPixel({from[0], from[1], from[2], 1},
                                   [&](const Image& i) { return temperatureAndTint(i, neutral, target); });
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(out[k], to[k], 2e-3f);

    // A neutral warmer than the target cools a grey picture; positive tint moves the white towards green.
    const auto grey = filteredPixel({0.5f, 0.5f, 0.5f, 1}, [](const Image& i) {
        return temperatureAndTint(i, {4000, 0}, {6500, 0});
    });
    EXPECT_GT(grey[2], grey[0]);
    EXPECT_GT(whitePointChromaticity({6500, 50}).y, whitePointChromaticity({6500, 0}).y);
}

TEST(PointFilters, ToneCurvePassesThroughItsPointsInSrgbEncodingAndStaysMonotone) {
    // The points are in sRGB encoding while the filter takes and returns linear working values, so
    // both coordinates are decoded for the comparison. The point (0.25, 0.2), for example, means
    // that linear 0.0509 comes out as about 0.0331.
    const ToneCurvePoints points{{{0, 0}, {0.25, 0.2}, {0.5, 0.6}, {0.75, 0.8}, {1, 1}}};
    for (const Point& p : points) {
        const float in = float(Transfer::srgbToLinear(p.x));
        const auto out = filteredPixel({in, in, in, 1}, [&](const Image& i) { return toneCurve(i, points); });
        EXPECT_NEAR(out[1], Transfer::srgbToLinear(p.y), 2e-5);
    }
    // Starts below the range of the curve so that the first comparison holds. The 41 samples are
    // 0.025 apart in the encoding and include the five points themselves. Equal neighbours are
    // accepted, but a dip between points, as an overshooting interpolation would cause, is not.
    float previous = -1;
    for (int i = 0; i <= 40; ++i) {
        const float in = float(Transfer::srgbToLinear(i / 40.0));
        const float out = filteredPixel({in, in, in, 1}, [&](const Image& im) { return toneCurve(im, points); })[0];
        EXPECT_GE(out, previous);
        previous = out;
    }
}

TEST(PointFilters, AFusedChainEqualsTheStepsRenderedOneByOne) {
    const Bgra8Frame frame = withAlphaRamp(realFrame(96, 64));
    const PixelRect bounds{0, 0, 96, 64};
    ColorMatrixParameters fade;
    fade.alpha = {0, 0, 0, 0};  // alpha 0: the colour must vanish before the next step raises alpha again
    fade.bias = {0, 0, 0, 0};
    ColorMatrixParameters raise;
    // The colour rows stay at identity, so the bias is added to the straight colour, which is zero
    // after the fade. Red becomes 0.2 and alpha 0.5, which is 0.1 premultiplied.
    raise.bias = {0.2, 0.1, 0, 0.5};
    const std::vector<std::function<Image(const Image&)>> steps{
        [](const Image& i) {
            return colorControls(i, {0.05, 1.2, 1.3});
        },
        [](const Image& i) { return exposureAdjust(i, 0.4); },
        [](const Image& i) { return vibrance(i, -0.5); },
        [](const Image& i) {
            return toneCurve(i, {{{0, 0.05}, {0.25, 0.3}, {0.5, 0.5}, {0.75, 0.7}, {1, 0.95}}});
        },
        [](const Image& i) { return gammaAdjust(i, 1.2); },
        [](const Image& i) {
            return colorClamp(i, {0, 0, 0, 0}, {0.9, 0.9, 0.9, 1});
        },
        [&](const Image& i) { return colorMatrix(i, fade); },
        [&](const Image& i) { return colorMatrix(i, raise); },
    };
    // Both pictures start from the same image. One gathers all the steps into a single recipe,
    // while the other is rendered after each step and goes on from the plain pixels, so its steps
    // have nothing to fuse with.
    Image fused = Image::fromPixels(frame.view(), ColorSpace::sRGB);
    Image stepwise = fused;
    for (const auto& step : steps) {
        fused = step(fused);
        std::vector<float> pixels = renderWorking(step(stepwise), bounds);
        // Rows are 96 pixels of 16 bytes. The values are handed back as extended linear sRGB
        // floats, so that those outside 0 to 1 are carried to the next step too.
        stepwise = Image::fromPixels(ConstPixelBufferView(reinterpret_cast<const std::uint8_t*>(pixels.data()), 96, 64,
                                                          96 * 16, PixelFormat::rgbaFloat),
                                     ColorSpace::extendedLinearSRGB);
    }
    const auto expected = renderWorking(stepwise, bounds);
    EXPECT_LT(maxDifference(renderWorking(fused, bounds), expected), 2e-5f);
    // These check the reference itself, on its first pixel: alpha 0 + 0.5, and red 0.2 · 0.5.
    // Colour surviving the fade would show up as red above 0.1.
    EXPECT_NEAR(expected[3], 0.5f, 1e-6f);
    EXPECT_NEAR(expected[0], 0.1f, 1e-6f);
}

TEST(FilterRegistry, UnknownNamesAndMissingImagesPassTheInputThrough) {
    const Image image = Image::fromPixels(realFrame(64, 48).view(), ColorSpace::sRGB);
    // The two calls differ in how they fail: apply falls back to the input image, or to an empty
    // image when there is none, while outputImage returns no value. A compositing filter given
    // only its input image also counts as lacking an input.
    EXPECT_TRUE(applyFilter("CINoSuchFilter", image).isSameRecipe(image));
    EXPECT_FALSE(registry().outputImage("CINoSuchFilter", {{"inputImage", image}}).has_value());
    EXPECT_FALSE(registry().outputImage(FilterName::exposureAdjust, {{"inputEV", 1.0}}).has_value());
    EXPECT_TRUE(registry().apply(FilterName::exposureAdjust, {{"inputEV", 1.0}}).isEmpty());
    EXPECT_FALSE(registry().outputImage(FilterName::multiplyCompositing, {{"inputImage", image}}).has_value());

    // A key of the wrong kind is ignored: the filter's default (0.5 EV) applies.
    const auto defaulted =
        renderWorking(applyFilter(FilterName::exposureAdjust, image, {{"inputEV", std::string("2")}}), {0, 0, 64, 48});
    const auto halfStop = renderWorking(exposureAdjust(image, 0.5), {0, 0, 64, 48});
    // Exact equality is asked for, since the default and an explicit 0.5 should lead to the same
    // computation.
    EXPECT_EQ(defaulted, halfStop);

    // A filter object keeps its inputs between calls and has no output until the image is set. At
    // 0 EV it returns the recipe it was given, with no step added.
    auto filter = Filter::named(FilterName::exposureAdjust);
    ASSERT_TRUE(filter.has_value());
    EXPECT_FALSE(filter->outputImage().has_value());
    filter->setValue(InputKey::image, image);
    filter->setValue(InputKey::ev, 0.0);
    EXPECT_TRUE(filter->outputImage()->isSameRecipe(image));
    EXPECT_FALSE(Filter::named("CINoSuchFilter").has_value());
}

// The loop finds each of the 29 listed names, and the count afterwards rules out further ones. A
// filter added to the registry therefore needs both an entry in this list and a new count.
TEST(FilterRegistry, HoldsEveryFilterItNames) {
    for (std::string_view name : {FilterName::colorMatrix,
                                  FilterName::colorControls,
                                  FilterName::exposureAdjust,
                                  FilterName::gammaAdjust,
                                  FilterName::hueAdjust,
                                  FilterName::colorPolynomial,
                                  FilterName::colorClamp,
                                  FilterName::vibrance,
                                  FilterName::temperatureAndTint,
                                  FilterName::toneCurve,
                                  FilterName::colorCube,
                                  FilterName::colorCubeWithColorSpace,
                                  FilterName::sourceOverCompositing,
                                  FilterName::additionCompositing,
                                  FilterName::multiplyCompositing,
                                  FilterName::screenBlendMode,
                                  FilterName::overlayBlendMode,
                                  FilterName::softLightBlendMode,
                                  FilterName::hardLightBlendMode,
                                  FilterName::differenceBlendMode,
                                  FilterName::blendWithMask,
                                  FilterName::dissolveTransition,
                                  FilterName::gaussianBlur,
                                  FilterName::sharpenLuminance,
                                  FilterName::constantColorGenerator,
                                  FilterName::linearGradient,
                                  FilterName::affineTransform,
                                  FilterName::crop,
                                  FilterName::affineClamp}) {
        EXPECT_TRUE(registry().contains(name)) << name;
    }
    EXPECT_EQ(registry().names().size(), 29u);
}

}  // namespace
