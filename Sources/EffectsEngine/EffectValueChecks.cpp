/*
 * Decides whether values and keyframes fit an effect's catalogue row, answering with a message for
 * the first misfit or nullopt when none is found. Checks run from name to kind to range, because
 * each relies on the one before: the kind comes from the found descriptor, and numbers are
 * compared once the kind is right. valueWithinRange goes the other way and repairs a number
 * instead of refusing it. No state is kept between calls; each public check looks the row up by
 * id.
 */
#include "EffectsEngine/EffectValueChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "EffectsEngine/BuiltInEffects.h"
#include "Platform/Imaging/FilterRegistry.h"

namespace EffectsEngine {

using CoreMediaPlus::ParameterDescriptor;
using CoreMediaPlus::ParameterValue;

namespace {

// The result points into the row's own descriptor list, so it is valid just as long as the row is.
// A name that is not listed gives null.
const ParameterDescriptor* parameterOf(const BuiltInEffectDescriptor& row, std::string_view parameter) {
    const auto& parameters = row.parameterDescriptors;
    const auto found = std::ranges::find_if(parameters, [&](const auto& p) { return p.name() == parameter; });
    return found == parameters.end() ? nullptr : &*found;
}

std::string withArticle(std::string_view kind) {
    // The emptiness test comes first because front() on an empty view is undefined. "int" becomes
    // "an int" and "float" becomes "a float".
    const bool vowel = !kind.empty() && std::string_view("aeiou").find(kind.front()) != std::string_view::npos;
    return (vowel ? "an " : "a ") + std::string(kind);
}

// A renderer reads each parameter as its own kind and takes its default for any other: a colour given to
// "brightness" would be kept and saved, yet do nothing.
std::optional<std::string> kindRefusalOf(const BuiltInEffectDescriptor& row, const ParameterDescriptor& known,
                                         const ParameterValue& value) {
    // The descriptor's default value stands in for its kind, so comparing case indices is enough
    // to tell whether the renderer would read this value.
    const ParameterValue expected = BuiltInEffects::defaultValue(known);
    const std::string named = "Parameter \"" + known.name() + "\" of " + row.name;
    if (expected.caseIndex() != value.caseIndex())
        return named + " takes " + withArticle(expected.caseName()) + ", not " + withArticle(value.caseName());
    if (const auto* choice = known.getIf<ParameterDescriptor::Choice>()) {
        // The dereference relies on the kind check above: a choice's default is an int, so a value
        // that got this far holds one too. With three options, indices 0 to 2 pass, while -1 and 3
        // are refused.
        const std::int64_t index = value.getIf<ParameterValue::Int>()->value;
        const auto count = static_cast<std::int64_t>(choice->options.size());
        if (index < 0 || index >= count)
            return named + " takes the index of one of its " + std::to_string(count) + " choices, not " +
                   std::to_string(index);
    }
    return std::nullopt;
}

std::optional<std::string> valueRefusal(const BuiltInEffectDescriptor& row, const std::string& parameter,
                                        const ParameterValue& value) {
    const auto* known = parameterOf(row, parameter);
    if (!known) return parameterNameRefusal(row.id, parameter);
    if (auto refusal = kindRefusalOf(row, *known, value)) return refusal;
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
    // Plain values are checked before keyframes, so when both hold a misfit the message is about
    // the plain value.
    for (const auto& [parameter, value] : values)
        if (auto refusal = valueRefusal(*row, parameter, value)) return refusal;
    for (const auto& [parameter, track] : keyframes)
        for (const auto& keyframe : track.keyframes)
            if (auto refusal = valueRefusal(*row, parameter, keyframe.value)) return refusal;
    return std::nullopt;
}

// Nothing returned does not prove that the parameter exists, since an unknown id or name also ends
// here without a message. Callers that need the name checked must ask parameterNameRefusal as
// well.
std::optional<std::string> kindRefusal(std::string_view id, std::string_view parameter, const ParameterValue& value) {
    const auto* row = BuiltInEffects::descriptor(id);
    const auto* known = row ? parameterOf(*row, parameter) : nullptr;
    return known ? kindRefusalOf(*row, *known, value) : std::nullopt;
}

std::optional<std::string> parameterValueRefusal(std::string_view id, std::string_view parameter,
                                                 const ParameterValue& value) {
    if (auto refusal = kindRefusal(id, parameter, value)) return refusal;
    return BuiltInEffects::rangeRefusal(id, parameter, value);
}

std::optional<std::string> parameterNameRefusal(std::string_view id, std::string_view parameter) {
    const auto* row = BuiltInEffects::descriptor(id);
    if (!row || parameterOf(*row, parameter)) return std::nullopt;
    return "Effect " + row->name + " has no parameter " + std::string(parameter);
}

bool takesParameter(std::string_view id, std::string_view parameter) { return !parameterNameRefusal(id, parameter); }

ParameterValue valueWithinRange(std::string_view id, std::string_view parameter, ParameterValue value) {
    const auto* row = BuiltInEffects::descriptor(id);
    const auto* known = row ? parameterOf(*row, parameter) : nullptr;
    if (!known) return value;
    // std::clamp requires a lower bound that is not above the upper one, so a range without min
    // below max is skipped and the value stays as it is. In a range of 0 to 1, 5 becomes 1, but
    // infinity becomes the default rather than the nearest edge. NaN has to be caught beforehand,
    // because clamp would pass it through.
    if (const auto* range = known->getIf<ParameterDescriptor::Float>(); range && range->min < range->max) {
        if (const auto* number = value.getIf<ParameterValue::Float>())
            return ParameterValue::ofFloat(
                std::isfinite(number->value) ? std::clamp(number->value, range->min, range->max) : range->defaultValue);
    }
    if (const auto* range = known->getIf<ParameterDescriptor::Int>(); range && range->min < range->max) {
        if (const auto* number = value.getIf<ParameterValue::Int>())
            return ParameterValue::ofInt(std::clamp(number->value, range->min, range->max));
    }
    // Choices, non-number parameters and values of another kind than the descriptor's arrive here
    // unchanged; this function does not convert between int and float.
    return value;
}

}  // namespace EffectsEngine
