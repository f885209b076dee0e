#pragma once
// The values an effect renders with at one time: its static parameters, with every parameter whose keyframe
// track has keyframes replaced by (or, when missing, added as) the track's value at that time. A track
// without keyframes leaves the static value. Shared by effect instances and effect chains.

#include "CoreMediaPlus/ParameterValues.h"
#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/KeyframeTrack.h"

#include <map>
#include <string>

namespace EffectsEngine {

/// Keyframe tracks by parameter name, in name order.
using KeyframeTracks = std::map<std::string, KeyframeTrack>;

CoreMediaPlus::ParameterValues animatedParameters(const CoreMediaPlus::ParameterValues& parameters,
                                                  const KeyframeTracks& tracks, const CoreMediaPlus::Rational& time);

}  // namespace EffectsEngine
