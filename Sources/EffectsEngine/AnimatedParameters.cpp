/*
 * Overlays keyframed values on a copy of the static parameters, leaving the caller's set
 * unchanged.
 */
#include "EffectsEngine/AnimatedParameters.h"

#include <utility>

namespace EffectsEngine {

CoreMediaPlus::ParameterValues animatedParameters(const CoreMediaPlus::ParameterValues& parameters,
                                                  const KeyframeTracks& tracks, const CoreMediaPlus::Rational& time) {
    CoreMediaPlus::ParameterValues values = parameters;
    for (const auto& [name, track] : tracks) {
        // An empty result writes nothing, so the copied static value, or its absence, stands.
        if (auto animated = track.value(time)) values.set(name, std::move(*animated));
    }
    return values;
}

}  // namespace EffectsEngine
