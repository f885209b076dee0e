#include "EffectsEngine/EffectValueChecks.h"

#include <algorithm>
#include <cmath>

#include "EffectsEngine/BuiltInEffects.h"
#include "Platform/Imaging/FilterRegistry.h"

namespace EffectsEngine {

using CoreMediaPlus::ParameterDescriptor;
using CoreMediaPlus::ParameterValue;

namespace {

const ParameterDescriptor* parameterOf(const BuiltInEffectDescriptor& row, std::string_view parameter) {
    const auto& parameters = row.parameterDescriptors;
    const auto found = std::ranges::find_if(parameters, [&](const auto& p) { return p.name() == parameter; });
    return found == parameters.end() ? nullptr : &*found;
}

std::optional<std::string> valueRefusal(const BuiltInEffectDescriptor& row, const std::string& parameter,
                                        const ParameterValue& value) {
    if (!parameterOf(row, parameter)) return "Effect " + row.name + " has no parameter " + parameter;
    return BuiltInEffects::rangeRefusal(row.id, parameter, value);
}

}  // namespace

bool isKnownEffectID(std::string_view id) {
    return BuiltInEffects::descriptor(id) || Platform::Imaging::FilterRegistry::shared().contains(id);
}

std::optional<std::string> effectValuesRefusal(std::string_view id, const CoreMediaPlus::ParameterValues::Map& values,
                                               const KeyframeTracks& keyframes) {
    const auto* row = BuiltInEffects::descriptor(id);
    if (!row) {
        if (isKnownEffectID(id)) return std::nullopt;
        return "Unknown effect: " + std::string(id);
    }
    for (const auto& [parameter, value] : values)
        if (auto refusal = valueRefusal(*row, parameter, value)) return refusal;
    for (const auto& [parameter, track] : keyframes)
        for (const auto& keyframe : track.keyframes)
            if (auto refusal = valueRefusal(*row, parameter, keyframe.value)) return refusal;
    return std::nullopt;
}

bool takesParameter(std::string_view id, std::string_view parameter) {
    const auto* row = BuiltInEffects::descriptor(id);
    return !row || parameterOf(*row, parameter) != nullptr;
}

ParameterValue valueWithinRange(std::string_view id, std::string_view parameter, ParameterValue value) {
    const auto* row = BuiltInEffects::descriptor(id);
    const auto* known = row ? parameterOf(*row, parameter) : nullptr;
    if (!known) return value;
    if (const auto* range = known->getIf<ParameterDescriptor::Float>(); range && range->min < range->max) {
        if (const auto* number = value.getIf<ParameterValue::Float>())
            return ParameterValue::ofFloat(
                std::isfinite(number->value) ? std::clamp(number->value, range->min, range->max) : range->defaultValue);
    }
    if (const auto* range = known->getIf<ParameterDescriptor::Int>(); range && range->min < range->max) {
        if (const auto* number = value.getIf<ParameterValue::Int>())
            return ParameterValue::ofInt(std::clamp(number->value, range->min, range->max));
    }
    return value;
}

}  // namespace EffectsEngine
