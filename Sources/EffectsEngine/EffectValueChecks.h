#pragma once
// What an effect may be given, checked against the catalogue before anything reaches a renderer: a value
// outside a parameter's declared range could stall it (a blur of a million pixels) or overflow its
// arithmetic, and a misspelled name would silently do nothing.
//
// An effect is known by its id when it is a row of the built-in catalogue or a filter of the imaging layer.
// For a catalogue row every parameter name must be one of its own, every value of the parameter's own kind and
// every number within its range; an imaging filter takes its inputs by name and declares no ranges, so its names
// and values are not checked.
// Every function may be called from any thread.

#include "CoreMediaPlus/ParameterValue.h"
#include "CoreMediaPlus/ParameterValues.h"
#include "EffectsEngine/AnimatedParameters.h"

#include <optional>
#include <string>
#include <string_view>

namespace EffectsEngine {

/// True when `id` names a built-in effect or an imaging filter.
bool isKnownEffectID(std::string_view id);

/// Why an effect with `id` cannot be given these values and keyframes: an unknown id ("Unknown effect:
/// <id>"), a parameter the built-in effect does not have, a value of another kind than the parameter's (see
/// `kindRefusal`), or a number outside its range (the text names the parameter and its range). Nothing when
/// everything may be given.
std::optional<std::string> effectValuesRefusal(std::string_view id, const CoreMediaPlus::ParameterValues::Map& values,
                                               const KeyframeTracks& keyframes = {});

/// Why the built-in effect `id`'s parameter cannot hold `value` at all: a value of another kind than its
/// descriptor's ("Parameter \"brightness\" of Brightness takes a float, not a color"; a choice takes the int index
/// of one of its options). Nothing for a name the effect does not have, an imaging filter or an unknown id.
std::optional<std::string> kindRefusal(std::string_view id, std::string_view parameter,
                                       const CoreMediaPlus::ParameterValue& value);

/// `kindRefusal`, then a number outside the parameter's declared range (BuiltInEffects::rangeRefusal): why the
/// parameter cannot be set to `value`.
std::optional<std::string> parameterValueRefusal(std::string_view id, std::string_view parameter,
                                                 const CoreMediaPlus::ParameterValue& value);

/// Why an effect with `id` takes no parameter of that name: a built-in effect has no parameter so named ("Effect
/// Brightness has no parameter radius"). Nothing for an imaging filter or an unknown id, which take any name.
std::optional<std::string> parameterNameRefusal(std::string_view id, std::string_view parameter);

/// Whether an effect with `id` takes a parameter of that name: any name for an imaging filter or an unknown
/// id, only its own for a catalogue effect.
bool takesParameter(std::string_view id, std::string_view parameter);

/// `value` moved into the declared range of the built-in effect's number parameter (a value that is not a
/// finite number to the parameter's default); any other value unchanged. For values read from a file,
/// which are kept rather than refused.
CoreMediaPlus::ParameterValue valueWithinRange(std::string_view id, std::string_view parameter,
                                               CoreMediaPlus::ParameterValue value);

}  // namespace EffectsEngine
