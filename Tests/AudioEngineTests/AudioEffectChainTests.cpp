/*
 * Checks how a chain of effect instances becomes a list of processing units, and how long those
 * units live. Each test appends instances and calls buildAudioUnits, then either casts the units
 * to their concrete types to read settings back or compares pointers to see whether a unit was
 * reused. Settings travel from instance to unit during a build; the enabled flag also reaches an
 * existing unit at once when it goes through toggleEnabled. Moves and removals are watched through
 * the change signal as well.
 */
#include "AudioEngine/AudioEffectChain.h"
#include "AudioEngine/BuiltInAudioEffects.h"
#include "AudioEngine/EffectUnitComponents.h"
#include "AudioEngineTests/MixerTestSupport.h"

#include "Platform/Audio/DelayUnit.h"
#include "Platform/Audio/DynamicsProcessorUnit.h"
#include "Platform/Audio/EqualizerUnit.h"
#include "Platform/Audio/ReverbUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace AudioEngine;
using namespace Platform::Audio;
using MixerTest::effect;
using Platform::Core::Uuid;
using Property = AudioEffectChain::Property;

// Reduces a build to object identity: two results compare equal only when they hold the same units
// in the same order. The pointers own nothing, so something else must keep the units alive while
// they are compared.
std::vector<EffectUnit*> raw(const std::vector<AudioEffectChain::Unit>& units) {
    std::vector<EffectUnit*> pointers;
    for (const auto& unit : units) pointers.push_back(unit.get());
    return pointers;
}

TEST(AudioEffectChainTests, EachKindBecomesItsUnitWithItsSettings) {
    AudioEffectChain chain;
    EXPECT_TRUE(chain.buildAudioUnits().empty());

    chain.append(effect(AudioEffectType::eq(), {{"lowGain", 6}, {"highFrequency", 9000}}));
    chain.append(effect(AudioEffectType::compressor(), {{"threshold", -30}}));
    chain.append(effect(AudioEffectType::reverb(), {}, false));
    chain.append(effect(AudioEffectType::delay()));
    const auto units = chain.buildAudioUnits();
    // Stops here on a wrong count, because the indexing below would otherwise run past the end.
    ASSERT_EQ(units.size(), 4u);

    const auto* eq = dynamic_cast<EqualizerUnit*>(units[0].get());
    ASSERT_NE(eq, nullptr);
    ASSERT_EQ(eq->bandCount(), 3);
    const auto low = eq->band(0), mid = eq->band(1), high = eq->band(2);
    // Only lowGain and highFrequency were given. The low shelf therefore keeps its default 200 Hz
    // with the gain of 6, the middle band is all defaults, and the high shelf moves to 9000.
    EXPECT_EQ(low.filterType, EqualizerFilterType::lowShelf);
    EXPECT_EQ(low.frequency, 200.0f);
    EXPECT_EQ(low.gain, 6.0f);
    EXPECT_EQ(mid.filterType, EqualizerFilterType::parametric);
    EXPECT_EQ(mid.frequency, 1000.0f);
    EXPECT_EQ(mid.bandwidth, 1.0f);
    EXPECT_EQ(high.filterType, EqualizerFilterType::highShelf);
    EXPECT_EQ(high.frequency, 9000.0f);
    for (const auto& band : {low, mid, high}) EXPECT_FALSE(band.bypass);

    const auto* dynamics = dynamic_cast<DynamicsProcessorUnit*>(units[1].get());
    ASSERT_NE(dynamics, nullptr);
    EXPECT_EQ(dynamics->settings().threshold, -30.0f);
    // Only the threshold was passed in; this value and the two times come from the compressor's
    // defaults.
    EXPECT_EQ(dynamics->settings().headRoom, 5.0f);
    EXPECT_EQ(dynamics->settings().attackTime, 0.001f);
    EXPECT_EQ(dynamics->settings().releaseTime, 0.05f);

    const auto* reverb = dynamic_cast<ReverbUnit*>(units[2].get());
    ASSERT_NE(reverb, nullptr);
    EXPECT_EQ(reverb->preset(), ReverbPreset::mediumHall);
    EXPECT_EQ(reverb->wetDryMix(), 30.0f);
    // The instance was created with its enabled flag false. It still gets a unit and keeps its
    // place in the list, but the unit is bypassed.
    EXPECT_TRUE(reverb->isBypassed());

    const auto* delay = dynamic_cast<DelayUnit*>(units[3].get());
    ASSERT_NE(delay, nullptr);
    // The parameter is a 32-bit float and the unit reports a wider value, so the exact expectation
    // is 0.3f widened; comparing with 0.3 would fail.
    EXPECT_EQ(delay->delayTime(), 0.30000001192092896);
    EXPECT_EQ(delay->feedback(), 40.0f);
    EXPECT_EQ(delay->lowPassCutoff(), 15000.0f);
    EXPECT_EQ(delay->wetDryMix(), 20.0f);
    EXPECT_FALSE(delay->isBypassed());
}

TEST(AudioEffectChainTests, UnitsAreCachedAndRefreshedOnEveryBuild) {
    AudioEffectChain chain;
    const auto compressor = effect(AudioEffectType::compressor(), {{"threshold", -30}});
    const auto eq = effect(AudioEffectType::eq());
    eq->setParameters({{"lowGain", 2}});  // lacks midFrequency: the middle band reads its default
    chain.append(compressor);
    chain.append(eq);
    const auto first = chain.buildAudioUnits();
    EXPECT_EQ(dynamic_cast<EqualizerUnit&>(*first[1]).band(1).frequency, 1000.0f);

    // A value changed on the unit itself is put back by the next build; instance edits arrive only then.
    auto& dynamics = dynamic_cast<DynamicsProcessorUnit&>(*first[0]);
    dynamics.setThreshold(-10);
    // This build does two jobs: it shows that the cached units come back, and it rewrites the
    // threshold from -10 to the instance's -30, which the next line reads through the same
    // reference.
    EXPECT_EQ(raw(chain.buildAudioUnits()), raw(first));
    EXPECT_EQ(dynamics.settings().threshold, -30.0f);
    compressor->setParameter("threshold", -25);
    EXPECT_EQ(dynamics.settings().threshold, -30.0f);
    chain.buildAudioUnits();
    EXPECT_EQ(dynamics.settings().threshold, -25.0f);

    chain.clearAudioUnits();
    const auto fresh = chain.buildAudioUnits();
    ASSERT_EQ(fresh.size(), 2u);
    // The old units are still held by first, so their addresses cannot be reused and a differing
    // pointer proves a new object.
    EXPECT_NE(fresh[0], first[0]);
    EXPECT_NE(fresh[1], first[1]);
}

TEST(AudioEffectChainTests, EnabledFlagDrivesBypass) {
    AudioEffectChain chain;
    const auto delay = effect(AudioEffectType::delay(), {}, false);
    chain.append(delay);
    chain.toggleEnabled(delay->id());  // no unit yet: only the flag changes
    EXPECT_TRUE(delay->isEnabled());
    // The flag has gone false, true, false by now, so the unit built next starts out bypassed.
    chain.toggleEnabled(delay->id());
    const auto unit = chain.buildAudioUnits().at(0);
    EXPECT_TRUE(unit->isBypassed());
    chain.toggleEnabled(delay->id());
    EXPECT_TRUE(delay->isEnabled());
    EXPECT_FALSE(unit->isBypassed());  // at once, without a rebuild
    // Setting the flag on the instance itself does not go through the chain, so the existing unit
    // keeps its state until the next build.
    delay->setEnabled(false);
    EXPECT_FALSE(unit->isBypassed());
    chain.buildAudioUnits();
    EXPECT_TRUE(unit->isBypassed());
    chain.toggleEnabled(Uuid::random());  // unknown: nothing
    EXPECT_TRUE(unit->isBypassed());
}

TEST(AudioEffectChainTests, MovesUseInsertionPointsAndKeepUnits) {
    struct Case {
        // Signed, so that the table can hold negative positions.
        std::int64_t from, to;
        std::string expected;
    };
    // The target is a gap in the list as it stands before the move. Moving 0 to 2 puts A in front
    // of C, giving BAC, and 3 is the gap after the last effect. Moving 0 to 1 or 1 to 1 lands an
    // effect where it already was. The last four rows are out of range and must leave the order
    // alone.
    for (const auto& c : std::vector<Case>{{0, 2, "BAC"},
                                           {0, 3, "BCA"},
                                           {2, 0, "CAB"},
                                           {0, 1, "ABC"},
                                           {1, 1, "ABC"},
                                           {3, 0, "ABC"},
                                           {0, 4, "ABC"},
                                           {-1, 0, "ABC"},
                                           {0, -1, "ABC"}}) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        AudioEffectChain chain;
        for (const char* name : {"A", "B", "C"}) {
            chain.append(effect(AudioEffectType::reverb()));
            chain.effects().back()->setName(name);
        }
        const auto before = chain.buildAudioUnits();
        // Connected after the appends and the first build, so that only what move announces is
        // recorded.
        std::vector<Property> announced;
        auto connection = chain.changed().connect([&](Property p) { announced.push_back(p); });
        chain.move(c.from, c.to);

        std::string order;
        std::vector<EffectUnit*> expectedUnits;
        for (const auto& e : chain.effects()) {
            order += e->name();
            // The name leads back to the original position, A to 0 and C to 2, so the expected
            // list pairs each effect with the unit it had before the move.
            expectedUnits.push_back(before[static_cast<std::size_t>(e->name()[0] - 'A')].get());
        }
        EXPECT_EQ(order, c.expected);
        // The source must be an existing index, 0 to 2, while the target may also be 3. A valid
        // move announces two properties even when the order stays the same, as with 1 to 1; a
        // refused one announces nothing.
        const bool valid = c.from >= 0 && c.from < 3 && c.to >= 0 && c.to <= 3;
        EXPECT_EQ(announced.size(), valid ? 2u : 0u);
        EXPECT_EQ(raw(chain.buildAudioUnits()), expectedUnits);
    }
}

TEST(AudioEffectChainTests, RemoveForgetsTheUnit) {
    AudioEffectChain chain;
    const auto a = effect(AudioEffectType::delay()), b = effect(AudioEffectType::reverb());
    chain.append(a);
    chain.append(b);
    const auto units = chain.buildAudioUnits();

    std::vector<Property> announced;
    auto connection = chain.changed().connect([&](Property p) { announced.push_back(p); });
    // An unknown id returns null and removes nothing, yet audioUnits is still announced once.
    EXPECT_EQ(chain.remove(Uuid::random()), nullptr);
    EXPECT_EQ(chain.effects().size(), 2u);
    EXPECT_EQ(announced, std::vector<Property>{Property::audioUnits});

    // The removed instance is handed back to the caller, and its cache entry goes with it.
    EXPECT_EQ(chain.remove(a->id()), a);
    EXPECT_EQ(chain.cachedUnit(a->id()), nullptr);
    // The remaining effect keeps the unit it had at index 1, which now comes first.
    EXPECT_EQ(raw(chain.buildAudioUnits()), std::vector<EffectUnit*>{units[1].get()});
}

TEST(AudioEffectChainTests, CustomComponentsThisPlatformLacksYieldNoUnit) {
    AudioEffectChain chain;
    const auto missing =
        effect(AudioEffectType::custom({fourCharCode("aufx"), fourCharCode("none"), fourCharCode("acme"), 0, 0}));
    const auto known = effect(AudioEffectType::custom(EffectUnitComponents::dynamicsProcessor));
    const auto after = effect(AudioEffectType::delay());
    for (const auto& e : {missing, known, after}) chain.append(e);

    const auto units = chain.buildAudioUnits();
    // Three effects give two units, because the unavailable one is skipped instead of leaving a
    // null entry. A unit's index therefore need not match its effect's index: units[0] belongs to
    // the second effect.
    ASSERT_EQ(units.size(), 2u);
    EXPECT_NE(dynamic_cast<DynamicsProcessorUnit*>(units[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<DelayUnit*>(units[1].get()), nullptr);
    EXPECT_EQ(chain.cachedUnit(missing->id()), nullptr);
    EXPECT_EQ(AudioEffectChain::buildAudioUnit(*missing), nullptr);
    // Building again with the unavailable effect still in the chain returns the same two units.
    EXPECT_EQ(raw(chain.buildAudioUnits()), raw(units));
}

}  // namespace
