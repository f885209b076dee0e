// Colour cubes: agreement with ffmpeg's lut3d, identity cubes, premultiplied entries and bad data.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "ImagingTestSupport.h"
#include "Platform/Imaging/CubeFilters.h"
#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/FilterRegistry.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace Platform::Imaging;
using namespace ImagingTest;

// A smooth but clearly non-linear grade.
std::array<double, 3> grade(double r, double g, double b) {
    // Every output mixes in another channel, so a cube read with its axes swapped gives visibly
    // different colours. Green reaches 1.2 at (0, 1, 1), so the cube also holds entries above 1.
    return {0.05 + 0.9 * std::pow(r, 0.8) + 0.05 * b, g * (1 - 0.3 * r) + 0.2 * b * b, 0.7 * b + 0.3 * r * g};
}

// Cube entries, red fastest, as both the .cube file and the filter's data hold them.
std::vector<float> cubeEntries(int n, const std::function<std::array<double, 3>(double, double, double)>& f,
                               bool withAlpha) {
    // The entry for (r, g, b) starts at ((b * n + g) * n + r) times 3, or times 4 with alpha. n
    // must be at least 2, because the grid position is divided by n - 1.
    std::vector<float> entries;
    for (int b = 0; b < n; ++b) {
        for (int g = 0; g < n; ++g) {
            for (int r = 0; r < n; ++r) {
                // Dividing by n - 1 puts the first and last grid points exactly on 0 and 1; with n
                // = 33 the step is 1/32.
                const auto c = f(r / double(n - 1), g / double(n - 1), b / double(n - 1));
                entries.insert(entries.end(), {float(c[0]), float(c[1]), float(c[2])});
                // With alpha 1 a premultiplied entry equals a straight one, so the same grade can
                // go into the .cube text and into the filter's data.
                if (withAlpha) entries.push_back(1.0f);
            }
        }
    }
    return entries;
}

TEST(ColorCube, ThirtyThreePointCubeOnARealFrameAgreesWithFfmpegLut3d) {
    constexpr int n = 33, width = 320, height = 240;
    const Bgra8Frame frame = realFrame(width, height);
    TestSupport::TempDir folder("orvanta-cube");

    std::ostringstream cube;
    // Nine significant digits are enough to read a float back unchanged, so ffmpeg and the filter
    // work from the same entries.
    cube.precision(9);
    cube << "TITLE \"grade\"\nLUT_3D_SIZE " << n << "\n";
    const auto rgb = cubeEntries(n, grade, false);
    for (std::size_t i = 0; i < rgb.size(); i += 3) cube << rgb[i] << ' ' << rgb[i + 1] << ' ' << rgb[i + 2] << '\n';
    TestSupport::writeFile(folder / "grade.cube", cube.str());
    // Trilinear has to be asked for: lut3d interpolates tetrahedrally by default, which gives
    // other values between the grid points.
    const std::string theirs = TestSupport::ffmpegFilteredPicture(
        std::string(frame.bytes.begin(), frame.bytes.end()), "bgra", width, height,
        "lut3d=file=" + (folder / "grade.cube").string() + ":interp=trilinear", folder.path());
    ASSERT_EQ(theirs.size(), frame.bytes.size());

    // lut3d looks up the encoded bytes as they are. Naming sRGB makes the filter index its cube
    // with encoded values too, instead of the linear working ones.
    const Image graded = FilterRegistry::shared().apply(
        FilterName::colorCubeWithColorSpace, {{"inputImage", Image::fromPixels(frame.view(), ColorSpace::sRGB)},
                                              {"inputCubeDimension", double(n)},
                                              {"inputCubeData", DataBlob::fromFloats(cubeEntries(n, grade, true))},
                                              {"inputColorSpace", std::string("sRGB")}});
    const Bgra8Frame ours = renderBgra8(graded, {0, 0, width, height});
    // One level of difference is allowed, as the two implementations may round a value near a half
    // differently.
    EXPECT_LE(maxDifference(ours.bytes, std::vector<std::uint8_t>(theirs.begin(), theirs.end())), 1);
}

TEST(ColorCube, IdentityCubesReturnTheInput) {
    // The ramp takes alpha from 255 down to 40, so the round trip covers translucent premultiplied
    // pixels as well as an opaque column.
    const Bgra8Frame frame = withAlphaRamp(realFrame(160, 120));
    const Image image = Image::fromPixels(frame.view(), ColorSpace::sRGB);
    const auto identity = [](double r, double g, double b) { return std::array<double, 3>{r, g, b}; };
    // Seventeen points give a step of 1/16. Of the 255ths only 0 and 1 fall on such a grid, so
    // nearly every opaque colour has to be interpolated.
    const DataBlob data = DataBlob::fromFloats(cubeEntries(17, identity, true));
    // In sRGB encoding the interpolation is exact for the identity, up to float rounding.
    const auto inSrgb = colorCube(image, 17, data, ColorSpace::sRGB);
    // Stops here if there is no output, since the next line dereferences the optional.
    ASSERT_TRUE(inSrgb.has_value());
    EXPECT_LE(maxDifference(frame.bytes, renderBgra8(*inSrgb, {0, 0, 160, 120}).bytes), 1);
    // In the working (linear) space too: trilinear interpolation of a linear function is exact.
    const auto linear = colorCube(image, 17, data);
    // The expected values come from plain arithmetic on the bytes, not from a second render, and
    // are compared as floats without 8-bit rounding.
    EXPECT_LT(maxDifference(renderWorking(*linear, {0, 0, 160, 120}), workingFromBgra8(frame)), 1e-5f);
}

TEST(ColorCube, PremultipliedEntriesScaleThePixelsAlpha) {
    // Green keyed out, everything else kept: the entry for (0, 1, 0) is transparent.
    constexpr int n = 2;
    std::vector<float> entries;
    for (int b = 0; b < n; ++b) {
        for (int g = 0; g < n; ++g) {
            for (int r = 0; r < n; ++r) {
                // With n = 2 the entries are just the eight corners of the colour cube, and pure
                // green is the only transparent one.
                const float alpha = (r == 0 && g == 1 && b == 0) ? 0.0f : 1.0f;
                // The colour is scaled by alpha because entries are premultiplied; the green
                // corner becomes four zeros instead of green with alpha 0.
                entries.insert(entries.end(), {float(r) * alpha, float(g) * alpha, float(b) * alpha, alpha});
            }
        }
    }
    const DataBlob data = DataBlob::fromFloats(entries);
    const auto pixel = [&](WorkingColor color) {
        // A constant colour has no bounds, so it is cropped to the single pixel that gets
        // rendered. The data holds the 2 * 2 * 2 * 4 floats that n asks for, so the optional has a
        // value.
        const Image keyed = *colorCube(Image::constantWorkingColor(color).cropped({0, 0, 1, 1}), n, data);
        return renderWorking(keyed, {0, 0, 1, 1});
    };
    EXPECT_EQ(pixel({0, 1, 0, 1}), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(pixel({1, 1, 1, 1}), (std::vector<float>{1, 1, 1, 1}));
    // Translucent black finds the opaque black corner, and its own alpha of 0.5 must survive the
    // lookup.
    EXPECT_EQ(pixel({0, 0, 0, 0.5f}), (std::vector<float>{0, 0, 0, 0.5f}));
    // The lookup uses the straight colour, 0.5 / 0.5 = 1, finds the white corner and scales it by
    // 0.5. Looked up as 0.5 it would land in the middle of the cube, where alpha averages 7/8, and
    // come out with alpha 0.4375.
    const auto white = pixel({0.5f, 0.5f, 0.5f, 0.5f});  // straight white at half alpha
    EXPECT_NEAR(white[0], 0.5f, 1e-6f);
    EXPECT_NEAR(white[3], 0.5f, 1e-6f);
}

TEST(ColorCube, DataOfTheWrongSizeOrDimensionGivesNoOutput) {
    const Image image = Image::fromPixels(realFrame(64, 48).view(), ColorSpace::sRGB);
    // Dimension 2 needs 8 entries of 4 floats, 32 in all; dimension 3 would need 27 entries, or
    // 108 floats.
    const DataBlob eight = DataBlob::fromFloats(std::vector<float>(2 * 2 * 2 * 4, 0.5f));
    EXPECT_TRUE(colorCube(image, 2, eight).has_value());
    EXPECT_FALSE(colorCube(image, 3, eight).has_value());
    // Four floats are the right size for a single entry, so here it is the dimension itself that
    // is refused.
    EXPECT_FALSE(colorCube(image, 1, DataBlob::fromFloats(std::vector<float>(4, 0.5f))).has_value());
    const FilterRegistry& registry = FilterRegistry::shared();
    EXPECT_FALSE(registry
                     .outputImage(FilterName::colorCube,
                                  {{"inputImage", image}, {"inputCubeDimension", 3.0}, {"inputCubeData", eight}})
                     .has_value());
    // Where outputImage reports that there is no result, apply hands back the input image
    // unchanged.
    EXPECT_TRUE(registry
                    .apply(FilterName::colorCube,
                           {{"inputImage", image}, {"inputCubeDimension", 3.0}, {"inputCubeData", eight}})
                    .isSameRecipe(image));
    // The default dimension is 2.
    EXPECT_TRUE(
        registry.outputImage(FilterName::colorCube, {{"inputImage", image}, {"inputCubeData", eight}}).has_value());
}

}  // namespace
