/*
 * Builds effect units from effect instances and pushes later parameter changes into existing
 * units. The make helpers set up what stays fixed, such as filter shapes or the reverb preset,
 * then call the matching apply helper, which applyParameters also uses for refreshes. A new and a
 * refreshed unit therefore read the same keys with the same fallbacks. An instance holding only
 * midGain 6 yields 6 dB in the middle band and defaults elsewhere.
 */
#include "AudioEngine/EffectUnitMapping.h"

#include "AudioEngine/EffectUnitComponents.h"
#include "Platform/Audio/DelayUnit.h"
#include "Platform/Audio/DynamicsProcessorUnit.h"
#include "Platform/Audio/EqualizerUnit.h"
#include "Platform/Audio/ReverbUnit.h"

namespace AudioEngine::EffectUnitMapping {

namespace {

using namespace Platform::Audio;
using Kind = AudioEffectType::Kind;

// These indices tie the setBand calls in makeEqualizer to the setters in applyEqualizer; both must
// use the same order.
constexpr int lowBand = 0, midBand = 1, highBand = 2;

void applyEqualizer(EqualizerUnit& unit, const AudioEffectInstance& effect) {
    // A unit with fewer than three bands is left wholly unchanged, since the band setters below
    // address indices 0 to 2.
    if (unit.bandCount() < 3) return;
    unit.setFrequency(lowBand, effect.parameter("lowFrequency", 200.0f));
    unit.setGain(lowBand, effect.parameter("lowGain", 0.0f));
    unit.setFrequency(midBand, effect.parameter("midFrequency", 1000.0f));
    unit.setGain(midBand, effect.parameter("midGain", 0.0f));
    unit.setFrequency(highBand, effect.parameter("highFrequency", 6000.0f));
    unit.setGain(highBand, effect.parameter("highGain", 0.0f));
    unit.setGlobalGain(effect.parameter("globalGain", 0.0f));
}

// Expansion ratio and expansion threshold, ids 2 and 3, are not written, so they keep whatever the
// unit already has.
void applyDynamics(DynamicsProcessorUnit& unit, const AudioEffectInstance& effect) {
    using EffectUnitComponents::setDynamicsParameter;
    setDynamicsParameter(unit, 0, effect.parameter("threshold", -20.0f));
    setDynamicsParameter(unit, 1, effect.parameter("headRoom", 5.0f));
    setDynamicsParameter(unit, 4, effect.parameter("attackTime", 0.001f));
    setDynamicsParameter(unit, 5, effect.parameter("releaseTime", 0.05f));
    setDynamicsParameter(unit, 6, effect.parameter("masterGain", 0.0f));
}

void applyReverb(ReverbUnit& unit, const AudioEffectInstance& effect) {
    unit.setWetDryMix(effect.parameter("wetDryMix", 30.0f));
}

void applyDelay(DelayUnit& unit, const AudioEffectInstance& effect) {
    // The instance stores floats, while the delay time is passed to the unit as a double.
    unit.setDelayTime(static_cast<double>(effect.parameter("delayTime", 0.3f)));
    unit.setFeedback(effect.parameter("feedback", 40.0f));
    unit.setLowPassCutoff(effect.parameter("lowPassCutoff", 15000.0f));
    unit.setWetDryMix(effect.parameter("wetDryMix", 20.0f));
}

std::shared_ptr<EffectUnit> makeEqualizer(const AudioEffectInstance& effect) {
    auto unit = std::make_shared<EqualizerUnit>(3);
    // Shelves keep the unit's default bandwidth; only the middle band's is set.
    unit->setBand(lowBand, {EqualizerFilterType::lowShelf, 200.0f, 0.0f, EqualizerBand{}.bandwidth, false});
    unit->setBand(midBand, {EqualizerFilterType::parametric, 1000.0f, 0.0f, 1.0f, false});
    unit->setBand(highBand, {EqualizerFilterType::highShelf, 6000.0f, 0.0f, EqualizerBand{}.bandwidth, false});
    // Replaces the placeholder frequencies and gains above with the instance's values; filter
    // types and bandwidths remain.
    applyEqualizer(*unit, effect);
    return unit;
}

std::shared_ptr<EffectUnit> makeDynamics(const AudioEffectInstance& effect) {
    auto unit = EffectUnitComponents::make(EffectUnitComponents::dynamicsProcessor);
    // The factory returns the base type, so the cast recovers the dynamics setters. It also yields
    // null for a null unit, in which case no parameters are applied and null is returned.
    if (auto* dynamics = dynamic_cast<DynamicsProcessorUnit*>(unit.get())) applyDynamics(*dynamics, effect);
    return unit;
}

std::shared_ptr<EffectUnit> makeReverb(const AudioEffectInstance& effect) {
    auto unit = std::make_shared<ReverbUnit>();
    // The preset is loaded only when the unit is made; a refresh through applyReverb changes just
    // the wet/dry mix.
    unit->loadFactoryPreset(ReverbPreset::mediumHall);
    applyReverb(*unit, effect);
    return unit;
}

std::shared_ptr<EffectUnit> makeDelay(const AudioEffectInstance& effect) {
    auto unit = std::make_shared<DelayUnit>();
    applyDelay(*unit, effect);
    return unit;
}

}  // namespace

std::shared_ptr<EffectUnit> makeUnit(const AudioEffectInstance& effect) {
    std::shared_ptr<EffectUnit> unit;
    switch (effect.effectType().kind()) {
    case Kind::eq:
        unit = makeEqualizer(effect);
        break;
    case Kind::compressor:
        unit = makeDynamics(effect);
        break;
    case Kind::reverb:
        unit = makeReverb(effect);
        break;
    case Kind::delay:
        unit = makeDelay(effect);
        break;
    case Kind::custom:
        // The dereference relies on a custom effect type carrying a component description.
        unit = EffectUnitComponents::make(*effect.effectType().componentDescription());
        break;
    }
    // The component factory can return null, so bypass is set only on a real unit. A disabled
    // effect still gets a unit, in bypass.
    if (unit) unit->setBypass(!effect.isEnabled());
    return unit;
}

// Bypass is not touched here, so a change of the enabled flag has to reach an existing unit by
// another route. The casts are needed because the kind alone does not prove the unit's class; a
// mismatch leaves the unit as it was.
void applyParameters(EffectUnit& unit, const AudioEffectInstance& effect) {
    switch (effect.effectType().kind()) {
    case Kind::eq:
        if (auto* equalizer = dynamic_cast<EqualizerUnit*>(&unit)) applyEqualizer(*equalizer, effect);
        break;
    case Kind::compressor:
        if (auto* dynamics = dynamic_cast<DynamicsProcessorUnit*>(&unit)) applyDynamics(*dynamics, effect);
        break;
    case Kind::reverb:
        if (auto* reverb = dynamic_cast<ReverbUnit*>(&unit)) applyReverb(*reverb, effect);
        break;
    case Kind::delay:
        if (auto* delay = dynamic_cast<DelayUnit*>(&unit)) applyDelay(*delay, effect);
        break;
    case Kind::custom:
        break;
    }
}

}  // namespace AudioEngine::EffectUnitMapping
