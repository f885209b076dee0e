#include "EffectsEngine/ChromaKeyCube.h"
#include "EffectsEngine/ParameterCubeCache.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace EffectsEngine;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::ParameterValues;

std::array<float, 4> entry(const std::vector<float>& cube, std::size_t r, std::size_t g, std::size_t b) {
    const std::size_t n = ChromaKeyCube::dimension;
    const float* p = &cube[((b * n + g) * n + r) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(ChromaKeyCube, DefaultParametersKeyGreenAndKeepWhiteAndBlack) {
    const auto settings = ChromaKeyCube::Settings::from(ParameterValues{});
    const auto cube = ChromaKeyCube::build(settings);
    ASSERT_EQ(cube.size(), 64u * 64u * 64u * 4u);

    struct Case {
        std::string name;
        std::size_t r, g, b;
        std::array<float, 4> expected;
    };
    for (const auto& c : std::vector<Case>{
             {"green", 0, 63, 0, {0, 0, 0, 0}},
             {"white", 63, 63, 63, {1, 1, 1, 1}},
             {"black", 0, 0, 0, {0, 0, 0, 1}},
             {"red", 63, 0, 0, {1, 0, 0, 1}},
             {"grey", 32, 32, 32, {32 / 63.0f, 32 / 63.0f, 32 / 63.0f, 1}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entry(cube, c.r, c.g, c.b), c.expected);
    }
}

TEST(ChromaKeyCube, SoftnessBandFadesLinearlyAndSaturationScalesRemoval) {
    // Key blue (hue 2/3) with tolerance 0.05 and softness 0.1; hues measured on fully saturated colours.
    ParameterValues parameters;
    parameters.set("keyColor", ParameterValue::ofColor(0, 0, 1, 0.3));
    parameters.set("tolerance", ParameterValue::ofFloat(0.05));
    parameters.set("softness", ParameterValue::ofFloat(0.1));
    const auto cube = ChromaKeyCube::build(ChromaKeyCube::Settings::from(parameters));

    // Along (k/63, 0, 1) the hue moves away from blue towards magenta; alpha follows the keep factor.
    for (std::size_t k : {0u, 8u, 16u, 24u, 40u, 63u}) {
        const float r = static_cast<float>(k) / 63.0f;
        double distance = std::fabs(ChromaKeyCube::hue(r, 0, 1) - 2.0 / 3.0);
        if (distance > 0.5) distance = 1 - distance;
        const double keep = distance < 0.05 ? 0 : (distance < 0.15 ? (distance - 0.05) / 0.1 : 1);
        EXPECT_NEAR(entry(cube, k, 0, 63)[3], keep, 1e-5) << "k = " << k;
    }
    // A pale blue (saturation 0.1) loses only half of what a saturated blue loses.
    const auto pale = entry(cube, 63 - 6, 63 - 6, 63);
    EXPECT_NEAR(pale[3], 1 - (6 / 63.0) / 0.2, 1e-5);
}

TEST(ChromaKeyCube, ParameterEdgeCases) {
    ParameterValues pointKey;
    pointKey.set("keyColor", ParameterValue::ofPoint(1, 0));
    pointKey.set("tolerance", ParameterValue::ofInt(3));  // not a float: the default applies
    const auto settings = ChromaKeyCube::Settings::from(pointKey);
    EXPECT_EQ(settings.keyColor, (std::array<double, 3>{0, 1, 0}));
    EXPECT_EQ(settings.tolerance, 0.1);

    // Softness 0: the band is 0.001 wide, so a hue just past the tolerance is kept only partly.
    ParameterValues hard;
    hard.set("softness", ParameterValue::ofFloat(0));
    const auto cube = ChromaKeyCube::build(ChromaKeyCube::Settings::from(hard));
    EXPECT_EQ(entry(cube, 0, 63, 0)[3], 0.0f);
    EXPECT_EQ(entry(cube, 63, 63, 63)[3], 1.0f);
}

TEST(ChromaKeyCube, HueRule) {
    EXPECT_EQ(ChromaKeyCube::hue(1, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(ChromaKeyCube::hue(0, 1, 0), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(ChromaKeyCube::hue(0, 0, 1), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(ChromaKeyCube::hue(1, 0, 0.5), 1 - 0.5 / 6);  // negative before the wrap
    EXPECT_EQ(ChromaKeyCube::hue(0.5, 0.5005, 0.5), 0.0);          // within 0.001 of grey
}

TEST(ParameterCubeCache, BuildsOncePerDistinctKeyAndEvictsTheLeastRecentlyUsed) {
    ParameterCubeCache cache(2);
    int builds = 0;
    const auto build = [&] {
        ++builds;
        return ParameterCubeCache::Cube(4, static_cast<float>(builds));
    };
    const std::array<double, 2> a{0.1, 0.2}, b{0.1, 0.3}, c{0.0, -0.0};

    const auto first = cache.cube("chromaKey", a, build);
    EXPECT_EQ(cache.cube("chromaKey", a, build), first);
    EXPECT_EQ(builds, 1);
    EXPECT_NE(cache.cube("curves", a, build), first);  // the kind is part of the key
    EXPECT_EQ(builds, 2);

    cache.cube("chromaKey", a, build);  // a is now the most recent; "curves" the least
    cache.cube("chromaKey", b, build);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.cube("chromaKey", a, build), first);
    cache.cube("curves", a, build);
    EXPECT_EQ(builds, 4);
    EXPECT_EQ(cache.buildCount(), 4u);
    cache.cube("chromaKey", c, build);
    EXPECT_EQ(builds, 5);
}

}  // namespace
