/*
 * Checks how effects hand their parameters to image filters and what they return when a filter is
 * missing or yields nothing. Most tests pass in a registry of recording filters, so apply looks
 * the filter up there, the recorder stores the inputs, and the test examines them without
 * rendering. The marker image that a recorder returns tells a filter's output apart from an input
 * that was handed back. For chroma keying, the cube data is also compared with a directly built
 * cube and followed through the shared cache, and one test renders real pixels with no registry
 * passed in.
 */
#include "EffectsEngine/ChromaKeyCube.h"
#include "EffectsEngine/ChromaKeyEffect.h"
#include "EffectsEngine/CIFilterEffect.h"
#include "EffectsEngine/ParameterCubeCache.h"
#include "Platform/Imaging/FilterRegistry.h"
#include "Platform/Imaging/Renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace EffectsEngine;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::ParameterValues;
using CoreMediaPlus::Rational;
namespace Imaging = Platform::Imaging;

// A registry whose filters record the inputs they were given and answer with a marker image.
struct RecordingRegistry {
    Imaging::FilterRegistry registry;
    // Holds the inputs of the latest call only, so a test has to read them before it applies the
    // next effect.
    Imaging::FilterInputs lastInputs;
    // Counts calls to the recording filters; the NoOutput filter is not counted.
    int calls = 0;
    Imaging::Image marker = Imaging::Image::constantColor(Imaging::Color{0.25, 0.5, 0.75, 1});

    explicit RecordingRegistry(const std::vector<std::string>& names) {
        for (const auto& name : names) {
            // The stored callback points back at this object, so the object must stay where it was
            // built: a copy's filters would still record into the original.
            registry.add(name, [this](const Imaging::FilterInputs& inputs) -> std::optional<Imaging::Image> {
                lastInputs = inputs;
                ++calls;
                return marker;
            });
        }
        // Registered in every instance, this filter can be found but gives no image, a different
        // failure from a name that is not registered at all.
        registry.add("NoOutput",
                     [](const Imaging::FilterInputs&) -> std::optional<Imaging::Image> { return std::nullopt; });
    }
    // The names come in the iteration order of the recorded inputs. The tests compare whole lists,
    // so an additional input fails them just as a missing one does.
    std::vector<std::string> keys() const {
        std::vector<std::string> result;
        for (const auto& [key, value] : lastInputs.values()) result.push_back(key);
        return result;
    }
};

// Built on first use, not during static initialisation of this file.
const Imaging::Image& flatFrame() {
    static const Imaging::Image frame =
        Imaging::Image::constantColor(Imaging::Color{0.1, 0.2, 0.3, 1}).cropped({0, 0, 8, 8});
    return frame;
}

TEST(CIFilterEffect, UnknownFilterOrNoOutputHandsTheInputBack) {
    RecordingRegistry recording({"CIColorControls"});
    ParameterValues parameters;
    parameters.set("brightness", ParameterValue::ofFloat(0.5));
    // The first name fails at lookup and the second fails when run. Both must give back the input
    // frame, not an empty image.
    for (const char* name : {"CINoSuchFilter", "NoOutput"}) {
        SCOPED_TRACE(name);
        const auto effect = CIFilterEffect::named(name, {{"brightness", "inputBrightness"}});
        EXPECT_TRUE(effect->apply(flatFrame(), parameters, recording.registry).isSameRecipe(flatFrame()));
    }
    // The one recording filter in the registry was not asked for, so it must not have been used as
    // a substitute.
    EXPECT_EQ(recording.calls, 0);
}

TEST(CIFilterEffect, OnlyPresentMappedParametersReachTheFilter) {
    RecordingRegistry recording({"CIColorControls"});

    // With no parameters given, brightness sends the image alone. It adds no default of its own,
    // which leaves the choice of defaults to the filter.
    const auto output = CIFilterEffect::brightness()->apply(flatFrame(), {}, recording.registry);
    EXPECT_TRUE(output.isSameRecipe(recording.marker));
    EXPECT_EQ(recording.keys(), (std::vector<std::string>{"inputImage"}));
    EXPECT_TRUE(recording.lastInputs.image("inputImage")->isSameRecipe(flatFrame()));

    // Contrast has a mapping and arrives as inputContrast. The other key has none and is dropped,
    // and colour control parameters that were not set are not sent either.
    ParameterValues onlyContrast;
    onlyContrast.set("contrast", ParameterValue::ofFloat(1.5));
    onlyContrast.set("unmapped", ParameterValue::ofFloat(9));
    CIFilterEffect::colorControls()->apply(flatFrame(), onlyContrast, recording.registry);
    EXPECT_EQ(recording.keys(), (std::vector<std::string>{"inputContrast", "inputImage"}));
    EXPECT_EQ(recording.lastInputs.number("inputContrast"), 1.5);
}

TEST(CIFilterEffect, ParameterValuesConvertByKind) {
    struct Case {
        std::string name;
        ParameterValue value;
        Imaging::FilterValue expected;
    };
    // Integers and booleans both become doubles, so 3 arrives as 3.0 and true as 1.0. Points and
    // sizes both become two-component vectors, which means the filter cannot tell them apart.
    const std::vector<Case> cases{
        {"float", ParameterValue::ofFloat(0.75), 0.75},
        {"int", ParameterValue::ofInt(3), 3.0},
        {"bool true", ParameterValue::ofBool(true), 1.0},
        {"bool false", ParameterValue::ofBool(false), 0.0},
        {"string", ParameterValue::ofString("sRGB"), std::string("sRGB")},
        {"color", ParameterValue::ofColor(0.1, 0.2, 0.3, 0.4), Imaging::Color{0.1, 0.2, 0.3, 0.4}},
        {"point", ParameterValue::ofPoint(6500, 10), Imaging::Vector(6500, 10)},
        {"size", ParameterValue::ofSize(1920, 1080), Imaging::Vector(1920, 1080)},
    };
    RecordingRegistry recording({"Probe"});
    const auto effect = CIFilterEffect::named("Probe", {{"value", "inputValue"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterValues parameters;
        parameters.set("value", c.value);
        effect->apply(flatFrame(), parameters, recording.registry);
        const auto* received = recording.lastInputs.find("inputValue");
        ASSERT_NE(received, nullptr);
        // The kind is compared before the value, so a number that arrived as text fails here. Of
        // the branches below, only the one for the received kind runs, and it compares the
        // contents.
        EXPECT_EQ(received->index(), c.expected.index());
        if (const auto* vector = std::get_if<Imaging::Vector>(received)) {
            EXPECT_EQ(*vector, std::get<Imaging::Vector>(c.expected));
        }
        if (const auto* number = std::get_if<double>(received)) {
            EXPECT_EQ(*number, std::get<double>(c.expected));
        }
        if (const auto* color = std::get_if<Imaging::Color>(received)) {
            EXPECT_EQ(*color, std::get<Imaging::Color>(c.expected));
        }
        if (const auto* text = std::get_if<std::string>(received)) {
            EXPECT_EQ(*text, std::get<std::string>(c.expected));
        }
    }
}

TEST(CIFilterEffect, CustomProcessorSeesTimeZeroUnlessGivenATime) {
    // The callback writes to this list by reference, once per apply. The first call gives no time
    // and must record zero; the second must record 7/2 unchanged.
    std::vector<Rational> times;
    const auto effect =
        CIFilterEffect::custom("Probe", [&](const Imaging::Image& image, const ParameterValues&, const Rational& time) {
            times.push_back(time);
            return image;
        });
    EXPECT_TRUE(effect->isCustom());
    EXPECT_TRUE(effect->parameterMapping().empty());
    effect->apply(flatFrame(), {});
    effect->apply(flatFrame(), {}, Rational(7, 2));
    EXPECT_EQ(times, (std::vector{Rational::zero(), Rational(7, 2)}));
}

TEST(ChromaKeyEffect, AppliesTheCachedCubeThroughTheColorCubeFilter) {
    RecordingRegistry recording({"CIColorCube"});
    ParameterValues parameters;
    parameters.set("keyColor", ParameterValue::ofColor(0.2, 0.9, 0.1, 1));
    parameters.set("tolerance", ParameterValue::ofFloat(0.07));

    ChromaKeyEffect keyer;
    EXPECT_TRUE(keyer.apply(flatFrame(), parameters, recording.registry).isSameRecipe(recording.marker));
    EXPECT_EQ(recording.lastInputs.number("inputCubeDimension"), 64.0);
    // Kept for the rest of the test as the reference for storage comparisons with later calls.
    const auto first = recording.lastInputs.data("inputCubeData");
    ASSERT_TRUE(first.has_value());
    // A cube built straight from the same parameters, bypassing the effect and its cache, gives
    // the expected bytes.
    const auto expected = ChromaKeyCube::build(ChromaKeyCube::Settings::from(parameters));
    // Must stop the test on a mismatch, because the memcmp below reads that many bytes from both
    // buffers.
    ASSERT_EQ(first->size(), expected.size() * sizeof(float));
    EXPECT_EQ(std::memcmp(first->bytes().data(), expected.data(), first->size()), 0);

    // The cache is shared by the whole process and other tests may have built cubes, so only the
    // change in the count means anything. A repeat with equal parameters must build nothing and
    // return the same storage, not just equal bytes.
    const auto buildsBefore = ParameterCubeCache::shared().buildCount();
    keyer.apply(flatFrame(), parameters, recording.registry);
    EXPECT_TRUE(recording.lastInputs.data("inputCubeData")->isSameStorage(*first));
    EXPECT_EQ(ParameterCubeCache::shared().buildCount(), buildsBefore);

    // Changing one setting must lead to a different cube; getting the old storage back would mean
    // that softness is missing from the cache key.
    parameters.set("softness", ParameterValue::ofFloat(0.2));
    keyer.apply(flatFrame(), parameters, recording.registry);
    EXPECT_FALSE(recording.lastInputs.data("inputCubeData")->isSameStorage(*first));
}

TEST(ChromaKeyEffect, KeysGreenOutOfARealFrame) {
    // One row: green, white, red, black (sRGB 8-bit, opaque).
    const std::uint8_t colors[4][4] = {{0, 255, 0, 255}, {255, 255, 255, 255}, {255, 0, 0, 255}, {0, 0, 0, 255}};
    Imaging::PixelBuffer pixels(4, 1, Imaging::PixelFormat::rgba8);
    // With a single row there is no stride to respect, so all 16 bytes can be copied at once.
    std::memcpy(pixels.data(), colors, sizeof colors);
    const auto frame = Imaging::Image::fromPixels(std::move(pixels), Imaging::ColorSpace::sRGB);

    // Empty parameters select the default key settings, which have to remove pure green.
    const auto keyed = ChromaKeyEffect{}.apply(frame, {});
    const auto output =
        Imaging::Renderer({.maxThreads = 1})
            .render(keyed, {0, 0, 4, 1}, Imaging::PixelFormat::rgbaFloat, Imaging::ColorSpace::extendedLinearSRGB);
    std::array<std::array<float, 4>, 4> result;
    std::memcpy(result.data(), output.data(), sizeof result);
    // Green becomes fully transparent with its colour at zero as well, while white, red and black
    // stay opaque and unchanged. All source components are 0 or 255, so converting from sRGB to
    // linear leaves them at exactly 0 or 1.
    const std::array<std::array<float, 4>, 4> expected{{{0, 0, 0, 0}, {1, 1, 1, 1}, {1, 0, 0, 1}, {0, 0, 0, 1}}};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(result[i][c], expected[i][c], 1e-5) << "pixel " << i << " component " << c;
}

TEST(ChromaKeyEffect, MissingCubeFilterHandsTheInputBack) {
    // Without any filters registered the cube cannot be applied, and the effect must return the
    // frame unkeyed.
    Imaging::FilterRegistry empty;
    EXPECT_TRUE(ChromaKeyEffect{}.apply(flatFrame(), {}, empty).isSameRecipe(flatFrame()));
}

}  // namespace
