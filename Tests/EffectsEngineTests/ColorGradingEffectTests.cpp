// Colour wheels, curves and LUTs on real pixels, checked against independent computations: closed forms,
// and ffmpeg's lut3d filter on the same frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "EffectsEngine/ColorCurve.h"
#include "EffectsEngine/ColorWheelEffect.h"
#include "EffectsEngine/CurvesEffect.h"
#include "EffectsEngine/LUTEffect.h"
#include "EffectsEngine/LUTLoader.h"
#include "EffectsEngineTests/RealFrames.h"
#include "EffectsEngineTests/TransitionTestImages.h"
#include "Platform/Imaging/ColorFilters.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::ParameterValues;
using EffectsEngine::ColorCurve;
using EffectsEngine::CurveControlPoint;
using TransitionTest::Rgba;
namespace Imaging = Platform::Imaging;
namespace fs = std::filesystem;

// Stores every value as a float. The kind matters: the effects ignore an int where they expect a
// float, so the integer cases are set by hand with ofInt. An empty list gives an empty set, which
// leaves all defaults in force.
ParameterValues floats(std::initializer_list<std::pair<const char*, double>> values) {
    ParameterValues parameters;
    for (const auto& [name, value] : values) parameters.set(name, ParameterValue::ofFloat(value));
    return parameters;
}

/// One row of `width` pixels; pixel x holds `value(x)` in every colour channel.
Imaging::Image ramp(int width, const std::function<float(int)>& value) {
    return TransitionTest::floatImage(width, 1, [&](int x, int) {
        const float v = value(x);
        return Rgba{v, v, v, 1};
    });
}

// Neutral settings must hand back the input's own recipe, not an added step that happens to change
// nothing. A master is added to its channel, so it is neutral at 0, while a channel's gamma and
// gain are neutral at 1. Leaving all parameters out must count as the same thing.
TEST(ColorWheelEffect, NeutralWheelsReturnTheInputExactly) {
    const auto input = TransitionTest::patternImage(64, 32, 0.3f);
    const EffectsEngine::ColorWheelEffect effect;
    const ParameterValues neutral =
        floats({{"liftR", 0}, {"liftMaster", 0}, {"gammaG", 1}, {"gammaMaster", 0}, {"gainB", 1}, {"gainMaster", 0}});
    for (const auto& parameters : {ParameterValues{}, neutral}) {
        const auto output = effect.apply(input, parameters);
        EXPECT_TRUE(output.isSameRecipe(input));
        EXPECT_EQ(
            TransitionTest::maxDifference(TransitionTest::renderFloats(output), TransitionTest::renderFloats(input)),
            0.0f);
    }
}

// Each channel is input × (gain + gainMaster) + lift, then raised to the gamma. From 0.5, a
// gainMaster of 0.5 gives 0.5 × 1.5 = 0.75, and gain 2 with lift 0.1 gives 0.5 × 2 + 0.1 = 1.1,
// where lifting first would give 1.2.
TEST(ColorWheelEffect, GainThenLiftThenGammaPerChannel) {
    const EffectsEngine::ColorWheelEffect effect;
    const auto input = TransitionTest::floatImage(1, 1, [](int, int) { return Rgba{0.5f, 0.5f, 0.5f, 1}; });
    struct Case {
        const char* name;
        ParameterValues parameters;
        Rgba expected;
    };
    ParameterValues intGain = floats({});
    intGain.set("gainR", ParameterValue::ofInt(2));  // not a float: the default gain 1 stays
    // Gamma -3 is read as 0.01, so green becomes about 0.993 and not 0.5 to the power -3, which is
    // 8. A gainMaster of -1 cancels the channel gain of 1 and leaves 0.
    const Case cases[] = {
        {"master adds to the channel gain", floats({{"gainMaster", 0.5}}), {0.75f, 0.75f, 0.75f, 1}},
        {"lift after gain, unclamped", floats({{"gainR", 2}, {"liftR", 0.1}}), {1.1f, 0.5f, 0.5f, 1}},
        {"gamma 2 squares", floats({{"gammaR", 2}}), {0.25f, 0.5f, 0.5f, 1}},
        {"gamma 0.5 takes the root", floats({{"gammaB", 0.5}}), {0.5f, 0.5f, std::sqrt(0.5f), 1}},
        {"gamma at or below zero counts as 0.01", floats({{"gammaG", -3}}), {0.5f, std::pow(0.5f, 0.01f), 0.5f, 1}},
        {"int parameter ignored", intGain, {0.5f, 0.5f, 0.5f, 1}},
        {"gain zero is black", floats({{"gainMaster", -1}}), {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rgba got = TransitionTest::renderFloats(effect.apply(input, c.parameters)).at(0, 0);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[std::size_t(k)], c.expected[std::size_t(k)], 2e-5) << k;
    }
}

TEST(ColorWheelEffect, GammaNeverReversesTonesAcrossItsRange) {
    // A dense ramp past both ends of [0, 1]; every gamma value from 0.01 to 4 keeps its order.
    constexpr int width = 4096;
    const auto input = ramp(width, [](int x) { return -0.2f + 1.6f * float(x) / float(width - 1); });
    const EffectsEngine::ColorWheelEffect effect;
    for (double gamma = 0.01; gamma <= 4.0001; gamma += 0.0625) {
        // The master is added to the channel default of 1, so gamma - 1 sets the wanted total:
        // -0.99 for a gamma of 0.01.
        const auto pixels = TransitionTest::renderFloats(effect.apply(input, floats({{"gammaMaster", gamma - 1}})));
        for (int x = 1; x < width; ++x) {
            const Rgba previous = pixels.at(x - 1, 0), current = pixels.at(x, 0);
            // Equal neighbours are allowed, as only a drop would reverse tones. Red stands for all
            // three channels, which get the same input and the same master.
            ASSERT_GE(current[0], previous[0]) << "gamma " << gamma << " at " << x;
        }
        // Highlights above 1 keep their values, so they stay above every graded mid-tone.
        EXPECT_FLOAT_EQ(pixels.at(width - 1, 0)[0], 1.4f);
    }
}

// The points arrive unsorted and the curve must order them by x itself. Beyond the ends it holds
// the outer y instead of extrapolating: 0.1 to the left and 0.95 to the right.
TEST(ColorCurve, PassesThroughItsControlPointsAndHoldsBeyondThem) {
    const ColorCurve curve({{0.75, 0.9}, {0, 0.1}, {0.3, 0.2}, {1, 0.95}, {0.5, 0.6}});
    for (const auto& point : curve.sortedPoints()) EXPECT_NEAR(curve.evaluate(point.x), point.y, 1e-12);
    EXPECT_DOUBLE_EQ(curve.evaluate(-0.5), 0.1);
    EXPECT_DOUBLE_EQ(curve.evaluate(1.7), 0.95);

    // Without points the curve is the identity limited to 0…1, so -0.2 gives 0 and 1.7 gives 1.
    // With a single point its y is held, here 0.9 at x = 0.1.
    EXPECT_DOUBLE_EQ(ColorCurve({}).evaluate(-0.2), 0);
    EXPECT_DOUBLE_EQ(ColorCurve({}).evaluate(1.7), 1);
    EXPECT_DOUBLE_EQ(ColorCurve({{0.4, 0.9}}).evaluate(0.1), 0.9);
    // Two points: a straight line, whatever their order.
    EXPECT_NEAR(ColorCurve({{1, 1}, {0, 0}}).evaluate(0.37), 0.37, 1e-12);
    EXPECT_TRUE(ColorCurve({}).generateLUT(0).empty());
    EXPECT_TRUE(ColorCurve({}).generateLUT(-3).empty());
    // The two samples fall on x = 0 and x = 1, and table values are limited to 0…1: -0.5 becomes 0
    // and 1.5 becomes 1.
    EXPECT_EQ(ColorCurve({{0, -0.5}, {1, 1.5}}).generateLUT(2), (std::vector<double>{0, 1}));
}

// A channel has five points, P0 to P4, with defaults on the diagonal at x = 0, 0.25, 0.5, 0.75 and
// 1. Setting a parameter moves that point alone, so the expected curves mix moved points with
// defaults. Green gets no parameter and must match the input.
TEST(CurvesEffect, ChannelCurvesMapEachChannelThroughItsCurve) {
    constexpr int width = 256;
    const auto input = ramp(width, [](int x) { return float(x) / float(width - 1); });
    ParameterValues parameters;
    parameters.set("redP1", ParameterValue::ofPoint(0.25, 0.4));
    parameters.set("redP3", ParameterValue::ofPoint(0.75, 0.7));
    parameters.set("blueP2", ParameterValue::ofPoint(0.5, 0.3));
    const auto pixels = TransitionTest::renderFloats(EffectsEngine::CurvesEffect().apply(input, parameters));
    const ColorCurve red({{0, 0}, {0.25, 0.4}, {0.5, 0.5}, {0.75, 0.7}, {1, 1}});
    const ColorCurve blue({{0, 0}, {0.25, 0.25}, {0.5, 0.3}, {0.75, 0.75}, {1, 1}});
    for (int x = 0; x < width; ++x) {
        const double v = double(x) / double(width - 1);
        const Rgba got = pixels.at(x, 0);
        EXPECT_NEAR(got[0], red.evaluate(v), 1e-5) << x;
        EXPECT_NEAR(got[1], v, 1e-6) << x;
        EXPECT_NEAR(got[2], blue.evaluate(v), 1e-5) << x;
    }
}

TEST(CurvesEffect, IdentityPointsChangeNothingAndTheMasterCurveIsTheToneCurve) {
    const auto input = TransitionTest::patternImage(32, 16, 0.1f);
    ParameterValues identity;
    identity.set("redP0", ParameterValue::ofPoint(0.3, 0.3));  // x = y: still the identity for a channel
    identity.set("masterP1", ParameterValue::ofFloat(0.9));    // not a point: the default
    EXPECT_TRUE(EffectsEngine::CurvesEffect().apply(input, identity).isSameRecipe(input));

    ParameterValues master;
    // The master curve is held to Imaging::toneCurve with no tolerance, so an interpolation that
    // is merely close, such as another kind of curve through the same points, would fail.
    master.set("masterP2", ParameterValue::ofPoint(0.5, 0.6));
    const auto expected = Imaging::toneCurve(input, {{{0, 0}, {0.25, 0.25}, {0.5, 0.6}, {0.75, 0.75}, {1, 1}}});
    EXPECT_EQ(
        TransitionTest::maxDifference(TransitionTest::renderFloats(EffectsEngine::CurvesEffect().apply(input, master)),
                                      TransitionTest::renderFloats(expected)),
        0.0f);
}

// --- LUTs against ffmpeg -------------------------------------------------------------------------------

using RealFrames::imageOf;
using RealFrames::realFrame;
using RealFrames::Rgb8Frame;

// Renders to 8-bit sRGB and drops alpha, leaving width × height × 3 tightly packed bytes. That is
// the layout of ffmpeg's rgb24, so the two can be compared byte for byte.
std::string rgb8Of(const Imaging::Image& image, int width, int height) {
    const Imaging::Renderer renderer;
    const auto buffer =
        renderer.render(image, {0, 0, width, height}, Imaging::PixelFormat::rgba8, Imaging::ColorSpace::sRGB);
    std::string bytes;
    for (int row = 0; row < height; ++row) {
        const auto* in = buffer.view().row(row);
        for (int x = 0; x < width; ++x) bytes.append(reinterpret_cast<const char*>(in + 4 * x), 3);
    }
    return bytes;
}

/// ffmpeg's rgb24 output for `frame` through `filter`.
std::string ffmpegFiltered(const TestSupport::TempDir& dir, const Rgb8Frame& frame, const std::string& filter) {
    return TestSupport::ffmpegFilteredPicture(frame.bytes, "rgb24", frame.width, frame.height, filter, dir.path());
}

// Looks only at the common length, so callers check the sizes first. The casts matter where char
// is signed: a byte of 200 would otherwise read as -56.
int largestDifference(const std::string& a, const std::string& b) {
    int worst = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst =
            std::max(worst, std::abs(int(static_cast<unsigned char>(a[i])) - int(static_cast<unsigned char>(b[i]))));
    return worst;
}

// Column x holds grey level x, so a column index in the tests is also the 8-bit input level.
Rgb8Frame greyRamp() {
    Rgb8Frame frame{256, 2, {}};
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 256; ++x) frame.bytes.append(3, char(x));
    return frame;
}

/// The loaded table as a plain 3D ".cube" on [0, 1], for ffmpeg (which reads neither 16-bit 3dl nor domains
/// that do not start at 0).
std::string asPlainCube(const EffectsEngine::LUTData& lut) {
    // Entries are written in stored order, which has to be red fastest, as a .cube file is read
    // that way. No domain is written, so the default 0…1 applies.
    std::string text = "LUT_3D_SIZE " + std::to_string(lut.size) + "\n";
    char line[96];
    for (const auto& e : lut.entries) {
        // Nine significant digits bring any float back unchanged, so the text adds no error of its
        // own.
        std::snprintf(line, sizeof line, "%.9g %.9g %.9g\n", double(e.r), double(e.g), double(e.b));
        text += line;
    }
    return text;
}

/// The text without blank lines and lines that start with a letter, "#" or "3DMESH".
std::string withoutKeywordLines(const std::string& text) {
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // Moved on before the filter, since the continue below would otherwise repeat the same
        // line forever.
        start = end + 1;
        // 3DMESH needs its own test because it starts with a digit, like the data rows that must
        // stay. The cast is needed because isalpha is undefined for negative char values.
        if (line.empty() || std::isalpha(static_cast<unsigned char>(line[0])) || line[0] == '#' ||
            line.rfind("3DMESH", 0) == 0)
            continue;
        kept += line + "\n";
    }
    return kept;
}

// ffmpeg's lut3d is the independent reference for both the loader and the effect. A grey ramp
// alone would read a cube only along its diagonal, hence the second frame.
TEST(LUTEffect, SharedCubesMatchFfmpegOnARampAndARealFrame) {
    const fs::path folder = TestSupport::sharedTestDataDir() / "lut";
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no shared LUT files under " << folder;
    TestSupport::TempDir dir;
    const Rgb8Frame frames[] = {greyRamp(), realFrame(dir)};
    // ffmpeg reads a 3dl's rows itself (blue fastest) once the keyword and comment lines are gone, since it
    // wants the mesh line first; the 16-bit one goes through the plain cube of the values we read, since
    // ffmpeg takes every 3dl as 12-bit.
    struct Case {
        const char* file;
        bool ffmpegReadsRows;
    };
    for (const Case c : {Case{"ocio_discreet-3d-lut.3dl", true}, Case{"ocio_crosstalk.3dl", false}}) {
        SCOPED_TRACE(c.file);
        const auto lut = EffectsEngine::LUTLoader().load(folder / c.file);
        fs::path lutFile;
        if (c.ffmpegReadsRows) {
            // ffmpeg picks its parser from the file extension, so the name has to fit the
            // contents.
            lutFile = dir / "rows.3dl";
            TestSupport::writeFile(lutFile, withoutKeywordLines(TestSupport::readFile(folder / c.file)));
        } else {
            lutFile = dir / "plain.cube";
            TestSupport::writeFile(lutFile, asPlainCube(lut));
        }
        const EffectsEngine::LUTEffect effect(lut);
        for (const auto& frame : frames) {
            const std::string ours = rgb8Of(effect.grade(imageOf(frame)), frame.width, frame.height);
            // Trilinear is asked for by name because lut3d defaults to tetrahedral, which can
            // differ between grid points.
            const std::string theirs =
                ffmpegFiltered(dir, frame, "lut3d=file='" + lutFile.string() + "':interp=trilinear");
            // largestDifference ignores surplus bytes, so unequal sizes must end the test here.
            ASSERT_EQ(ours.size(), theirs.size());
            EXPECT_LE(largestDifference(ours, theirs), 1) << frame.width << "x" << frame.height;
        }
    }
}

/// Linear interpolation of one channel of a shaper at an encoded value.
double shaperAt(const EffectsEngine::LUTData& lut, int channel, double v) {
    const double lo = lut.shaperDomain.minimum[std::size_t(channel)],
                 hi = lut.shaperDomain.maximum[std::size_t(channel)];
    // Gives a row position from 0 to shaperSize - 1, with values outside the domain held at its
    // ends. For 3 rows over -1…3, v = 1 gives 0.5 × 2 = 1, the middle row.
    const double t = std::clamp((v - lo) / (hi - lo), 0.0, 1.0) * double(lut.shaperSize - 1);
    // Capping at shaperSize - 2 keeps row i + 1 valid: at the top of 3 rows t is 2, i stays 1 and
    // the fraction of 1 picks row 2. The shaper needs at least two rows.
    const auto i = std::min(std::int64_t(t), lut.shaperSize - 2);
    const auto value = [&](std::int64_t row) {
        const auto& e = lut.shaper[std::size_t(row)];
        return double(channel == 0 ? e.r : channel == 1 ? e.g : e.b);
    };
    return value(i) + (value(i + 1) - value(i)) * (t - double(i));
}

TEST(LUTEffect, DomainsAndShaperFollowTheFileOnAGreyRamp) {
    const fs::path folder = TestSupport::sharedTestDataDir() / "lut";
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no shared LUT files under " << folder;
    const Rgb8Frame ramp = greyRamp();
    const auto level = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };

    // 1D with domain (−2, 1, 0)…(2, 2, 1): a straight reading of the shaper at each encoded value.
    const auto oneD = EffectsEngine::LUTLoader().load(folder / "ocio_iridas_1d.cube");
    const std::string oneDOut = rgb8Of(EffectsEngine::LUTEffect(oneD).grade(imageOf(ramp)), 256, 2);
    // 3D of size 2 whose corners are 2× the input: each channel is 2·(v − min)/(max − min), clamped.
    const auto threeD = EffectsEngine::LUTLoader().load(folder / "ocio_iridas_3d.cube");
    const std::string threeDOut = rgb8Of(EffectsEngine::LUTEffect(threeD).grade(imageOf(ramp)), 256, 2);
    for (int x = 0; x < 256; ++x) {
        const double v = x / 255.0;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(static_cast<unsigned char>(oneDOut[std::size_t(3 * x + k)]), level(shaperAt(oneD, k, v)), 1)
                << x << " " << k;
            const double lo = threeD.domain.minimum[std::size_t(k)], hi = threeD.domain.maximum[std::size_t(k)];
            // A quarter of the way through the domain gives 0.5, which is level 128; from the
            // halfway point on, the doubled value ends at 255.
            EXPECT_NEAR(static_cast<unsigned char>(threeDOut[std::size_t(3 * x + k)]),
                        level(2 * std::clamp((v - lo) / (hi - lo), 0.0, 1.0)), 1)
                << x << " " << k;
        }
    }

    // Shaper plus cube: the shaper read over −1…3, then the cube over 0…4 with trilinear reading; on a grey
    // input the shaper gives (s_r, s_g, s_b), which the cube reads off its grid.
    const auto both = EffectsEngine::LUTLoader().load(folder / "ocio_resolve_1d3d.cube");
    const std::string bothOut = rgb8Of(EffectsEngine::LUTEffect(both).grade(imageOf(ramp)), 256, 2);
    for (int x = 0; x < 256; x += 5) {
        const double v = x / 255.0;
        double position[3];
        // Dividing by 4 maps the cube's domain to 0…1, and the 2 stretches that over grid points 0
        // to 2. A shaper value of 3 lands at 1.5, halfway between points 1 and 2.
        for (int k = 0; k < 3; ++k) position[k] = std::clamp(shaperAt(both, k, v) / 4.0, 0.0, 1.0) * 2.0;
        // Trilinear reading of the 3-point cube.
        double expected[3] = {0, 0, 0};
        // At position 2 the base is held at 1 and the fraction becomes 1, which keeps base + 1
        // inside the grid.
        const int base[3] = {std::min(int(position[0]), 1), std::min(int(position[1]), 1),
                             std::min(int(position[2]), 1)};
        // Bit k of corner says whether channel k takes its upper grid point: corner 5, binary 101,
        // uses upper red and blue but lower green.
        for (int corner = 0; corner < 8; ++corner) {
            double weight = 1;
            int index[3];
            for (int k = 0; k < 3; ++k) {
                const int step = (corner >> k) & 1;
                const double f = position[k] - base[k];
                weight *= step ? f : 1 - f;
                index[k] = base[k] + step;
            }
            const auto& e = both.at(index[0], index[1], index[2]);
            expected[0] += weight * e.r;
            expected[1] += weight * e.g;
            expected[2] += weight * e.b;
        }
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(static_cast<unsigned char>(bothOut[std::size_t(3 * x + k)]), level(expected[k]), 1)
                << x << " " << k;
    }
}

// The cube's 2 × 2 × 2 = 8 entries are white and the input is black, so the result equals the
// intensity: 0 + 0.25 × (1 - 0) = 0.25.
TEST(LUTEffect, IntensityDissolvesTowardsTheGrade) {
    EffectsEngine::LUTData lut;
    lut.size = 2;
    for (int i = 0; i < 8; ++i) lut.entries.push_back({1, 1, 1});  // everything white
    const EffectsEngine::LUTEffect effect(lut);
    const auto input = TransitionTest::floatImage(1, 1, [](int, int) { return Rgba{0, 0, 0, 1}; });
    // At zero the input's own recipe has to come back, with no grade or blend step added.
    EXPECT_TRUE(effect.apply(input, floats({{"intensity", 0}})).isSameRecipe(input));
    EXPECT_NEAR(TransitionTest::renderFloats(effect.apply(input, floats({{"intensity", 0.25}}))).at(0, 0)[0], 0.25,
                1e-5);
    ParameterValues intIntensity;
    intIntensity.set("intensity", ParameterValue::ofInt(0));  // not a float: full strength
    EXPECT_NEAR(TransitionTest::renderFloats(effect.apply(input, intIntensity)).at(0, 0)[0], 1, 1e-5);
}

}  // namespace
