/*
 * Pins how one effect instance stores its parameters and reports changes to them. Construction
 * starts from the defaults of the effect's kind and lays the given values on top; later edits go
 * through setters that notify a connected listener. Setters given the value already held stay
 * silent, except for the one that edits a single parameter.
 */
#include "AudioEngine/AudioEffectInstance.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace AudioEngine;
using InstanceProperty = AudioEffectInstance::Property;
using Platform::Core::Uuid;

TEST(AudioEffectInstanceTests, DefaultsPerKind) {
    // Whole maps are compared, so a missing, extra or renamed key fails just as a wrong value
    // does.
    EXPECT_EQ(AudioEffectInstance::defaultParameters(AudioEffectType::eq()),
              (AudioEffectParameters{{"lowFrequency", 200},
                                     {"lowGain", 0},
                                     {"midFrequency", 1000},
                                     {"midGain", 0},
                                     {"highFrequency", 6000},
                                     {"highGain", 0},
                                     {"globalGain", 0}}));
    EXPECT_EQ(
        AudioEffectInstance::defaultParameters(AudioEffectType::compressor()),
        (AudioEffectParameters{
            {"threshold", -20}, {"headRoom", 5}, {"attackTime", 0.001f}, {"releaseTime", 0.05f}, {"masterGain", 0}}));
    EXPECT_EQ(AudioEffectInstance::defaultParameters(AudioEffectType::reverb()),
              (AudioEffectParameters{{"wetDryMix", 30}}));
    EXPECT_EQ(
        AudioEffectInstance::defaultParameters(AudioEffectType::delay()),
        (AudioEffectParameters{{"delayTime", 0.3f}, {"feedback", 40}, {"lowPassCutoff", 15000}, {"wetDryMix", 20}}));
    // The delay time is the 32-bit value nearest 0.3, as a 64-bit setting would see it.
    EXPECT_EQ(static_cast<double>(AudioEffectInstance::defaultParameters(AudioEffectType::delay()).at("delayTime")),
              0.30000001192092896);

    // A custom component has no known parameter names to fill in, so with no values given its map
    // stays empty.
    const AudioEffectInstance custom(Uuid::random(), "Custom", AudioEffectType::custom({1, 2, 3, 0, 0}), true);
    EXPECT_TRUE(custom.parameters().empty());
}

TEST(AudioEffectInstanceTests, GivenValuesOverlayTheDefaults) {
    const AudioEffectInstance eq(Uuid::random(), "EQ", AudioEffectType::eq(), false, {{"lowGain", 3}, {"extra", 1}});
    // The expected map is built the same way: lowGain replaces one of the seven defaults and extra
    // adds a new key, giving eight entries. A name the kind does not define is kept.
    auto expected = AudioEffectInstance::defaultParameters(AudioEffectType::eq());
    expected["lowGain"] = 3;
    expected["extra"] = 1;
    EXPECT_EQ(eq.parameters(), expected);
    EXPECT_EQ(eq.parameters().size(), 8u);
    EXPECT_FALSE(eq.isEnabled());
    EXPECT_EQ(eq.name(), "EQ");
    EXPECT_EQ(eq.effectType(), AudioEffectType::eq());
}

TEST(AudioEffectInstanceTests, AnnouncesOnlyChanges) {
    AudioEffectInstance reverb(Uuid::random(), "Reverb", AudioEffectType::reverb(), true);
    std::vector<InstanceProperty> announced;
    auto connection = reverb.changed().connect([&](InstanceProperty p) { announced.push_back(p); });

    // These three calls repeat the current values, so none of them may notify.
    reverb.setEnabled(true);
    reverb.setName("Reverb");
    reverb.setParameters(reverb.parameters());
    EXPECT_TRUE(announced.empty());

    reverb.setEnabled(false);
    reverb.setName("Hall");
    // The value goes from 30 to 50 here and is announced; the next call sets 50 again and is
    // announced all the same. That accounts for the two parameters entries at the end of the list.
    reverb.setParameters({{"wetDryMix", 50}});
    reverb.setParameter("wetDryMix", 50);  // an in-place edit always announces
    EXPECT_EQ(announced, (std::vector<InstanceProperty>{InstanceProperty::isEnabled, InstanceProperty::name,
                                                        InstanceProperty::parameters, InstanceProperty::parameters}));
    EXPECT_EQ(reverb.parameter("wetDryMix", 0), 50.0f);
    // The second argument is the fallback for a name that is absent; for wetDryMix above, the
    // stored 50 wins over the fallback 0.
    EXPECT_EQ(reverb.parameter("missing", 7), 7.0f);
}

}  // namespace
