/*
 * Reads one frame's background-removal settings out of a set of named parameter values. The
 * struct's own initial values serve as the fallbacks, so a default is changed in the header alone
 * and an empty set gives a default-built struct.
 */
#include "EffectsEngine/RemoveBackgroundSettings.h"

#include "EffectsEngine/RemoveBackgroundParameters.h"

#include <algorithm>

namespace EffectsEngine {

namespace Names = RemoveBackgroundParameters;
using CoreMediaPlus::ParameterValue;

RemoveBackgroundSettings RemoveBackgroundSettings::from(const CoreMediaPlus::ParameterValues& parameters) {
    const auto key = [](std::string_view name) { return std::string(name); };
    RemoveBackgroundSettings settings;
    settings.edgeSoftness = parameters.floatValue(key(Names::edgeSoftness), settings.edgeSoftness);
    settings.edgeShift = parameters.floatValue(key(Names::edgeShift), settings.edgeShift);
    settings.mode = parameters.intValue(key(Names::backgroundMode), settings.mode);
    settings.blur = parameters.floatValue(key(Names::backgroundBlur), settings.blur);
    // The colour is unpacked in two steps instead of through a getter with a fallback: an absent
    // value, or one of another kind, leaves the default colour in place.
    if (const auto value = parameters.get(key(Names::backgroundColor))) {
        if (const auto* color = value->getIf<ParameterValue::Color>())
            settings.color = {color->r, color->g, color->b, color->a};
    }
    if (const auto value = parameters.get(key(Names::backgroundImagePath))) {
        if (const auto* path = value->getIf<ParameterValue::String>()) settings.imagePath = path->value;
    }
    settings.track = parameters.boolValue(key(Names::trackSubject), settings.track);
    // For example, 1.2 becomes 0.95 and -0.3 becomes 0.
    const double smoothing = parameters.floatValue(key(Names::trackingSmoothing), settings.smoothing);
    // Written so that NaN becomes 0, like any value that is not above 0.
    settings.smoothing = smoothing > 0 ? std::min(smoothing, 0.95) : 0.0;
    settings.showMatte = parameters.boolValue(key(Names::showMatte), settings.showMatte);
    return settings;
}

}  // namespace EffectsEngine
