// Blend modes, dissolve and blend with mask against their written formulas, on two real frames.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ImagingTestSupport.h"
#include "Platform/Imaging/BlendFilters.h"
#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/FilterRegistry.h"
#include "Platform/Imaging/GeneratorFilters.h"
#include "Platform/Imaging/Internal/CompositeKernels.h"

namespace {

using namespace Platform::Imaging;
using namespace ImagingTest;

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// W3C Compositing and Blending Level 1, separable modes, written out independently of the library.
double hardLight(double cd, double cs) { return cs <= 0.5 ? cd * 2 * cs : cd + (2 * cs - 1) - cd * (2 * cs - 1); }

// Takes the backdrop colour cd and the source colour cs, both already divided by their alpha, and
// returns the mixed colour before any weighting by coverage. Normal ends in the default case; add
// is handled by expectedBlend and never gets here from it.
double formula(BlendMode mode, double cd, double cs) {
    switch (mode) {
    case BlendMode::multiply:
        return cd * cs;
    case BlendMode::screen:
        return cd + cs - cd * cs;
    case BlendMode::overlay:
        // Overlay is hard light with the two colours exchanged, so the backdrop chooses the
        // branch: cd 0.25 and cs 0.5 give 0.5 * 2 * 0.25 = 0.25.
        return hardLight(cs, cd);
    case BlendMode::hardLight:
        return hardLight(cd, cs);
    case BlendMode::softLight: {
        if (cs <= 0.5) return cd - (1 - 2 * cs) * cd * (1 - cd);
        // The two curves meet at cd = 0.25, where both give 0.5, so the result has no step there.
        const double d = cd <= 0.25 ? ((16 * cd - 12) * cd + 4) * cd : std::sqrt(cd);
        return cd + (2 * cs - 1) * (d - cd);
    }
    case BlendMode::difference:
        return std::abs(cd - cs);
    default:
        return cs;
    }
}

// Premultiplied source over backdrop with a separable mode, or the sum for add.
std::vector<float> expectedBlend(const std::vector<float>& source, const std::vector<float>& backdrop, BlendMode mode) {
    std::vector<float> out(source.size());
    for (std::size_t i = 0; i < source.size(); i += 4) {
        const double as = source[i + 3], ad = backdrop[i + 3];
        for (std::size_t k = 0; k < 3; ++k) {
            const double s = source[i + k], d = backdrop[i + k];
            if (mode == BlendMode::add) {
                out[i + k] = float(s + d);
                continue;
            }
            // A transparent pixel has no colour of its own, so zero stands in and avoids a
            // division by zero. The choice cannot show, because the mixed term below is then
            // multiplied by an alpha of 0.
            const double cs = as > 0 ? s / as : 0, cd = ad > 0 ? d / ad : 0;
            // Adds the source where the backdrop is absent, the backdrop where the source is
            // absent, and the mixed colour where both cover. Multiply with s 0.4 at alpha 0.5 over
            // an opaque 0.5: 0 + 0.25 + 0.5 * 0.8 * 0.5 = 0.45.
            out[i + k] = float(s * (1 - ad) + d * (1 - as) + as * ad * formula(mode, cd, cs));
        }
        // Add limits only alpha to 1 and lets colours go above it. Alphas 0.6 and 0.7 give 1.0 for
        // add and 0.6 + 0.7 * 0.4 = 0.88 otherwise.
        out[i + 3] = float(mode == BlendMode::add ? std::min(as + ad, 1.0) : as + ad * (1 - as));
    }
    return out;
}

// The second frame with alpha falling from the bottom to the top.
Bgra8Frame secondFrame() {
    Bgra8Frame frame = realFrame(kWidth, kHeight, 1);
    for (int row = 0; row < kHeight; ++row) {
        // Integer steps from 60 in row 0 to 255 in the last row; row 60 gets 60 + 98 = 158.
        const int alpha = 60 + (195 * row) / (kHeight - 1);
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = frame.bytes.data() + (std::size_t(row) * kWidth + std::size_t(x)) * 4;
            // The pixels are premultiplied, so the colours must shrink together with the alpha
            // written below.
            for (int k = 0; k < 3; ++k) p[k] = std::uint8_t(std::lround(p[k] * alpha / 255.0));
            p[3] = std::uint8_t(alpha);
        }
    }
    return frame;
}

TEST(BlendModes, EachModeEqualsItsFormulaOnTwoRealFrames) {
    const Bgra8Frame top = withAlphaRamp(realFrame(kWidth, kHeight)), bottom = secondFrame();
    const Image source = Image::fromPixels(top.view(), ColorSpace::sRGB);
    const Image backdrop = Image::fromPixels(bottom.view(), ColorSpace::sRGB);
    // The reference values start from the same bytes as the two images, but the formula is applied
    // to them here and not by a filter.
    const auto s = workingFromBgra8(top), d = workingFromBgra8(bottom);
    const std::pair<std::string_view, BlendMode> modes[] = {
        {FilterName::sourceOverCompositing, BlendMode::normal},
        {FilterName::additionCompositing, BlendMode::add},
        {FilterName::multiplyCompositing, BlendMode::multiply},
        {FilterName::screenBlendMode, BlendMode::screen},
        {FilterName::overlayBlendMode, BlendMode::overlay},
        {FilterName::softLightBlendMode, BlendMode::softLight},
        {FilterName::hardLightBlendMode, BlendMode::hardLight},
        {FilterName::differenceBlendMode, BlendMode::difference},
    };
    // The library is driven by filter name and the reference by mode, so a name registered for the
    // wrong mode fails as well.
    for (const auto& [name, mode] : modes) {
        const Image blended =
            FilterRegistry::shared().apply(name, {{"inputImage", source}, {"inputBackgroundImage", backdrop}});
        EXPECT_LT(maxDifference(renderWorking(blended, {0, 0, kWidth, kHeight}), expectedBlend(s, d, mode)), 2e-6f)
            << name;
    }
    // Calls the scalar function directly with values for each soft light branch: cd on both sides
    // of 0.25, and cs below, at and above 0.5.
    for (float cd : {0.0f, 0.2f, 0.7f}) {
        for (float cs : {0.1f, 0.5f, 0.9f}) {
            EXPECT_NEAR(separableBlend(BlendMode::softLight, cd, cs), formula(BlendMode::softLight, cd, cs), 1e-6);
        }
    }
}

TEST(BlendModes, TheResultCoversBothExtentsAndOneSideAloneIsKept) {
    // The squares cover 0 to 4 and 2 to 6 on both axes, so they overlap from 2 to 4 and their
    // union is 6 by 6.
    const Image a = Image::constantColor({0.8, 0.2, 0.1, 1}).cropped({0, 0, 4, 4});
    const Image b = Image::constantColor({0.1, 0.3, 0.9, 1}).cropped({2, 2, 4, 4});
    const Image screened = blend(a, b, BlendMode::screen);
    EXPECT_EQ(screened.extent(), (Rect{0, 0, 6, 6}));
    const auto out = renderWorking(screened, {0, 0, 6, 6});
    const auto onlyA = renderWorking(a, {0, 0, 6, 6}), onlyB = renderWorking(b, {0, 0, 6, 6});
    // Row 0 of the render is y = 5: only b there at x = 4; row 5 is y = 0: only a at x = 0.
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(out[4 * 4 + k], onlyB[4 * 4 + k]);
        EXPECT_FLOAT_EQ(out[(5 * 6) * 4 + k], onlyA[(5 * 6) * 4 + k]);
    }
    // With an empty source there is nothing to mix, so blend must hand back the backdrop's own
    // recipe and add no step to it.
    EXPECT_TRUE(blend(Image(), b, BlendMode::multiply).isSameRecipe(b));
}

TEST(Compositing, DissolveMixesPremultipliedPixelsOverTheUnionOfExtents) {
    const Bgra8Frame first = realFrame(kWidth, kHeight), second = secondFrame();
    const Image a = Image::fromPixels(first.view(), ColorSpace::sRGB);
    const Image b = Image::fromPixels(second.view(), ColorSpace::sRGB);
    const auto wa = workingFromBgra8(first), wb = workingFromBgra8(second);
    for (double t : {-0.5, 0.0, 0.3, 1.0, 2.0}) {
        const Image mixed = FilterRegistry::shared().apply(
            FilterName::dissolveTransition, {{"inputImage", a}, {"inputTargetImage", b}, {"inputTime", t}});
        // Times outside 0 to 1 must act like the nearest end: -0.5 shows only the first image and
        // 2.0 only the second.
        const float tc = float(std::clamp(t, 0.0, 1.0));
        std::vector<float> expected(wa.size());
        for (std::size_t i = 0; i < wa.size(); ++i) expected[i] = wa[i] * (1 - tc) + wb[i] * tc;
        EXPECT_LT(maxDifference(renderWorking(mixed, {0, 0, kWidth, kHeight}), expected), 1e-6f) << t;
    }
    // Moved right by 100, the second image ends at x = 260, so the union is 260 wide and keeps its
    // height.
    EXPECT_EQ(dissolve(a, b.translated(100, 0), 0.5).extent(), (Rect{0, 0, kWidth + 100, kHeight}));
}

TEST(Compositing, BlendWithMaskWeighsByTheMaskLuminance) {
    const Bgra8Frame first = realFrame(kWidth, kHeight), second = realFrame(kWidth, kHeight, 1);
    const Image foreground = Image::fromPixels(first.view(), ColorSpace::sRGB);
    const Image background = Image::fromPixels(second.view(), ColorSpace::sRGB);
    // White on the left fading to black on the right, as the wipe transition uses it.
    const Image mask = linearGradient({0, 0}, {kWidth, 0}, Color::white(), Color::black());
    const Image blended = FilterRegistry::shared().apply(
        FilterName::blendWithMask,
        {{"inputImage", foreground}, {"inputBackgroundImage", background}, {"inputMaskImage", mask}});
    const auto f = workingFromBgra8(first), g = workingFromBgra8(second);
    // The mask is rendered and not calculated here, so the reference uses the gradient's actual
    // pixel values and tests the masking alone.
    const auto m = renderWorking(mask, {0, 0, kWidth, kHeight});
    std::vector<float> expected(f.size());
    for (std::size_t i = 0; i < f.size(); i += 4) {
        // The three factors add up to 1, so a white mask gives the foreground unchanged and a
        // black one the background. Alpha is mixed with the same weight as the colours.
        const float weight = 0.2126f * m[i] + 0.7152f * m[i + 1] + 0.0722f * m[i + 2];
        for (std::size_t k = 0; k < 4; ++k) expected[i + k] = g[i + k] + (f[i + k] - g[i + k]) * weight;
    }
    EXPECT_LT(maxDifference(renderWorking(blended, {0, 0, kWidth, kHeight}), expected), 2e-6f);

    // An R8 matte whose red is copied into every channel masks by its value.
    const std::uint8_t matte[2] = {51, 204};
    // The matte values are 51 / 255 = 0.2 and 204 / 255 = 0.8.
    const Image r8 = Image::fromR8(matte, 2, 1, 2);
    const Image halfAndHalf =
        blendWithMask(Image::constantWorkingColor({1, 1, 1, 1}).cropped({0, 0, 2, 1}), Image(), r8);
    const auto out = renderWorking(halfAndHalf, {0, 0, 2, 1});
    EXPECT_NEAR(out[3], 0.2126f * 0.2f, 1e-6f);  // (v, 0, 0, 1) has the luminance of its red alone
    // With the background and mask inputs left out, the filter must report no image.
    EXPECT_FALSE(
        FilterRegistry::shared().outputImage(FilterName::blendWithMask, {{"inputImage", foreground}}).has_value());
}

// Source-over a vector of pixels at a time must give what one multiply and one add per component give, bit for bit,
// for every pixel whatever its place in the span (whole vectors and the tail), alpha above 1 and below 0 included.
TEST(SourceOverSpan, GivesTheFormulasBitsPerComponent) {
    for (const int width : {1, 2, 3, 7, 64, 255}) {
        std::vector<float> source, backdrop;
        for (int i = 0; i < width; ++i) {
            // The first matching rule wins: multiples of 7 get 0, then multiples of 5 get 1.3,
            // then multiples of 3 get -0.2, and the rest a tenth of i % 11. So 15 gives 1.3, 9
            // gives -0.2 and 13 gives 0.2.
            const float a = i % 7 == 0 ? 0.0f : (i % 5 == 0 ? 1.3f : (i % 3 == 0 ? -0.2f : float(i % 11) / 10.0f));
            source.insert(source.end(), {0.3f * a, float(i % 13) / 12.0f * a, -0.01f * float(i % 3), a});
            backdrop.insert(backdrop.end(), {float(i % 17) / 16.0f, 0.7f, 1.0f / float(i + 1), 1.0f});
        }
        // Copied before the call, because sourceOverSpan writes its result over the backdrop.
        std::vector<float> expected = backdrop;
        for (int i = 0; i < width * 4; ++i) {
            // The integer division finds the alpha of the pixel that component i belongs to: 6 / 4
            // * 4 + 3 = 7. Storing both steps in volatile floats keeps the compiler from fusing
            // the multiply and the add, which would round once instead of twice and could change
            // the last bit.
            const volatile float keep = 1.0f - source[std::size_t(i / 4 * 4 + 3)];
            const volatile float kept = expected[std::size_t(i)] * keep;
            expected[std::size_t(i)] = source[std::size_t(i)] + kept;
        }
        const int done = Platform::Imaging::Internal::sourceOverSpan(source.data(), backdrop.data(), width);
        // The function returns how many pixels it has done, and only those are compared. Comparing
        // memory and not values also tells 0.0 from -0.0.
        for (int i = 0; i < done * 4; ++i)
            ASSERT_EQ(std::memcmp(&backdrop[std::size_t(i)], &expected[std::size_t(i)], sizeof(float)), 0)
                << "width " << width << " component " << i;
    }
}

}  // namespace
