#pragma once
// How an effect instance becomes an effect unit, and how a cached unit is refreshed from the instance:
//   eq         -> EqualizerUnit, three bands: low shelf (lowFrequency, lowGain), parametric one octave wide
//                 (midFrequency, midGain), high shelf (highFrequency, highGain); global gain globalGain
//   compressor -> the dynamics-processor component; threshold, headRoom, attackTime, releaseTime and
//                 masterGain set as parameters 0, 1, 4, 5 and 6
//   reverb     -> ReverbUnit on its medium-hall preset, wetDryMix
//   delay      -> DelayUnit: delayTime, feedback, lowPassCutoff, wetDryMix
//   custom     -> the unit the component description names, with no settings (none if it names nothing)
// A missing parameter reads as its default; values pass unclamped (the units sanitise them). Every new
// unit's bypass is the negation of the instance's enabled flag.

#include "AudioEngine/AudioEffectInstance.h"
#include "Platform/Audio/EffectUnit.h"

#include <memory>

namespace AudioEngine::EffectUnitMapping {

/// A new unit for `effect`, or null when its kind names a component this platform lacks.
std::shared_ptr<Platform::Audio::EffectUnit> makeUnit(const AudioEffectInstance& effect);

/// Applies the instance's current parameter values to a unit made for it. The equaliser's filter types,
/// bandwidths and band bypass, and the reverb's preset, stay as made; a custom unit is left alone, and so is
/// a unit of another class than its kind expects.
void applyParameters(Platform::Audio::EffectUnit& unit, const AudioEffectInstance& effect);

}  // namespace AudioEngine::EffectUnitMapping
