/*
 * Checks the built-in effect catalogue against a hand-written table, then checks what is built
 * from it. The table gives the expected order, ids, parameter ranges and defaults, and both the
 * catalogue test and the processor test index into it by position, so its row order matters.
 * Instances are compared with the default parameters of their effect type. The processors are run
 * before preparation, after it and after teardown, and must hand audio through unchanged each
 * time.
 */
#include "AudioEngine/BuiltInAudioEffectProcessors.h"
#include "AudioEngine/BuiltInAudioEffects.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace AudioEngine;
using CoreMediaPlus::ParameterDescriptor;
using Platform::Core::syncWait;

// Ranges and defaults are doubles because the descriptors are compared with them exactly. Only the
// instance defaults are narrowed to float.
struct ExpectedParameter {
    std::string name, displayName;
    double defaultValue, min, max;
};

struct ExpectedEntry {
    std::string id, name;
    BuiltInAudioEffectCategory category;
    AudioEffectType type;
    std::vector<ExpectedParameter> parameters;
};

// Built once, on first use, and shared by reference. A new catalogue entry needs a row here at the
// same position, and the processor list in the last test follows the same order.
const std::vector<ExpectedEntry>& expectedCatalogue() {
    static const std::vector<ExpectedEntry> rows{
        {"builtin.audio.parametricEQ",
         "Parametric EQ",
         BuiltInAudioEffectCategory::equalizer,
         AudioEffectType::eq(),
         {{"lowFrequency", "Low Frequency", 200, 20, 500},
          {"lowGain", "Low Gain", 0, -24, 24},
          {"midFrequency", "Mid Frequency", 1000, 200, 8000},
          {"midGain", "Mid Gain", 0, -24, 24},
          {"highFrequency", "High Frequency", 6000, 2000, 20000},
          {"highGain", "High Gain", 0, -24, 24},
          {"globalGain", "Output Gain", 0, -24, 24}}},
        {"builtin.audio.compressor",
         "Compressor",
         BuiltInAudioEffectCategory::dynamics,
         AudioEffectType::compressor(),
         {{"threshold", "Threshold (dB)", -20, -40, 20},
          {"headRoom", "Head Room (dB)", 5, 0.1, 40},
          {"attackTime", "Attack (s)", 0.001, 0.0001, 0.2},
          {"releaseTime", "Release (s)", 0.05, 0.01, 3},
          {"masterGain", "Makeup Gain (dB)", 0, -40, 40}}},
        {"builtin.audio.reverb",
         "Reverb",
         BuiltInAudioEffectCategory::reverb,
         AudioEffectType::reverb(),
         {{"wetDryMix", "Dry/Wet Mix", 30, 0, 100}}},
        {"builtin.audio.delay",
         "Delay",
         BuiltInAudioEffectCategory::delay,
         AudioEffectType::delay(),
         {{"delayTime", "Delay Time (s)", 0.3, 0, 2},
          {"feedback", "Feedback (%)", 40, -100, 100},
          {"lowPassCutoff", "Low Pass Cutoff (Hz)", 15000, 10, 20000},
          {"wetDryMix", "Dry/Wet Mix", 20, 0, 100}}},
    };
    return rows;
}

TEST(BuiltInAudioEffectsTests, CatalogueRowsAndTheirDefaultsMatchTheInstanceDefaults) {
    const auto& catalogue = BuiltInAudioEffects::all();
    // This has to stop the test on a mismatch, because the loop indexes the expected rows with the
    // catalogue's size.
    ASSERT_EQ(catalogue.size(), expectedCatalogue().size());
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const auto& row = catalogue[i];
        const auto& expected = expectedCatalogue()[i];
        SCOPED_TRACE(expected.id);
        EXPECT_EQ(row.id, expected.id);
        EXPECT_EQ(row.name, expected.name);
        EXPECT_EQ(row.category, expected.category);
        EXPECT_EQ(row.effectType, expected.type);
        ASSERT_EQ(row.parameterDescriptors.size(), expected.parameters.size());
        // The defaults come from the effect type alone, not from the row, so the loop below shows
        // that two separate sources agree.
        const auto defaults = AudioEffectInstance::defaultParameters(row.effectType);
        // Equal sizes together with the lookup of each expected name below rule out extra defaults
        // that no descriptor mentions.
        EXPECT_EQ(defaults.size(), expected.parameters.size());
        for (std::size_t p = 0; p < expected.parameters.size(); ++p) {
            // The pointer is null when the parameter is not of the float kind, so the assertion
            // must come before the reads through it.
            const auto* descriptor = row.parameterDescriptors[p].getIf<ParameterDescriptor::Float>();
            ASSERT_NE(descriptor, nullptr);
            const auto& want = expected.parameters[p];
            EXPECT_EQ(descriptor->name, want.name);
            EXPECT_EQ(descriptor->displayName, want.displayName);
            EXPECT_EQ(descriptor->defaultValue, want.defaultValue);
            EXPECT_EQ(descriptor->min, want.min);
            EXPECT_EQ(descriptor->max, want.max);
            // The expected value is cast first because a double such as 0.001 has no exact float
            // equal. Without the cast, the exact comparison would fail on rounding alone.
            EXPECT_EQ(defaults.at(want.name), static_cast<float>(want.defaultValue));
        }
    }
}

TEST(BuiltInAudioEffectsTests, LooksUpByExactIdAndCategory) {
    EXPECT_EQ(BuiltInAudioEffects::descriptor("builtin.audio.reverb")->name, "Reverb");
    // Ids are matched with case: a capital R is enough to find nothing, and creating an instance
    // from such an id gives null.
    EXPECT_EQ(BuiltInAudioEffects::descriptor("builtin.audio.Reverb"), nullptr);
    EXPECT_EQ(BuiltInAudioEffects::createInstance("builtin.audio.Reverb"), nullptr);
    // Walks the enumeration itself, so a category added without an effect, or a second effect in
    // one category, fails here.
    for (const auto category : CoreMediaPlus::allCases<BuiltInAudioEffectCategory>())
        EXPECT_EQ(BuiltInAudioEffects::descriptors(category).size(), 1u);
    EXPECT_EQ(CoreMediaPlus::fromRawValue<BuiltInAudioEffectCategory>("dynamics"),
              BuiltInAudioEffectCategory::dynamics);
    EXPECT_EQ(CoreMediaPlus::fromRawValue<BuiltInAudioEffectCategory>("Dynamics"), std::nullopt);
}

TEST(BuiltInAudioEffectsTests, InstancesAreFreshAndEnabledWithTheKindDefaults) {
    const auto first = BuiltInAudioEffects::createInstance("builtin.audio.delay");
    const auto second = BuiltInAudioEffects::createInstance("builtin.audio.delay");
    ASSERT_TRUE(first && second);
    // Two instances of one effect share name and parameters but not identity, so the same effect
    // can be used twice and still be told apart.
    EXPECT_NE(first->id(), second->id());
    EXPECT_EQ(first->name(), "Delay");
    EXPECT_EQ(first->name(), second->name());
    EXPECT_EQ(first->effectType(), AudioEffectType::delay());
    EXPECT_TRUE(first->isEnabled());
    EXPECT_EQ(first->parameters(), AudioEffectInstance::defaultParameters(AudioEffectType::delay()));
    EXPECT_EQ(first->parameters(), second->parameters());
}

TEST(BuiltInAudioEffectsTests, ProcessorsPassAudioThroughWhateverTheirLifecycleState) {
    std::vector<std::unique_ptr<BuiltInAudioEffectProcessor>> processors;
    // The order must be that of the expected table, since index i picks both the processor and its
    // row.
    processors.push_back(std::make_unique<ParametricEQEffect>());
    processors.push_back(std::make_unique<CompressorEffect>());
    processors.push_back(std::make_unique<ReverbEffect>());
    processors.push_back(std::make_unique<DelayEffect>());
    for (std::size_t i = 0; i < processors.size(); ++i) {
        auto& processor = *processors[i];
        SCOPED_TRACE(processor.identifier());
        EXPECT_EQ(processor.identifier(), expectedCatalogue()[i].id);
        EXPECT_EQ(processor.parameterDescriptors().size(), expectedCatalogue()[i].parameters.size());

        std::vector<float> input(512);
        // The samples count up from 1, so each differs from its neighbours and none equals the -1
        // that marks untouched output.
        std::iota(input.begin(), input.end(), 1.0f);
        const auto runRawPath = [&] {
            // The output has 300 places but only the first 256 are offered. A processor that
            // copied all 512 input samples would overwrite the markers from 256 on, where
            // input[256] is 257.
            std::vector<float> output(300, -1.0f);
            syncWait(processor.process(std::span<const float>(input), std::span(output).first(256), 256, 1, 48000.0, {},
                                       {}));
            for (std::size_t s = 0; s < 256; ++s) EXPECT_EQ(output[s], input[s]);
            for (std::size_t s = 256; s < 300; ++s) EXPECT_EQ(output[s], -1.0f);
        };
        const auto buffer = std::make_shared<PluginKit::AudioPCMBuffer>(48000.0, 2, 16);
        runRawPath();
        // Compares shared pointers, so the very same buffer has to come back, not a copy with
        // equal contents.
        EXPECT_EQ(syncWait(processor.process(buffer, {}, {})), buffer);
        // Preparation gets a null argument here, and the raw path must behave as it did before.
        syncWait(processor.prepare(nullptr));
        runRawPath();
        syncWait(processor.teardown());
        runRawPath();
        EXPECT_EQ(syncWait(processor.process(buffer, {}, {})), buffer);

        std::vector<float> untouched(4, 9.0f);
        // Four frames are announced but the input is empty. The output must keep its 9s, neither
        // cleared nor filled from beyond the input.
        syncWait(processor.process(std::span<const float>(), std::span(untouched), 4, 1, 48000.0, {}, {}));
        EXPECT_EQ(untouched, std::vector<float>(4, 9.0f));
    }
}

}  // namespace
