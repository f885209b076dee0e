#pragma once
// The effect-stack and keyframe commands. All are mutating. Their handlers and wiring rows are in
// EffectCommands.cpp; the transition commands are in TransitionCommands.h.
//
// Effects live in the engine's effect-stack store, outside the timeline model, so the inverses these commands
// return are the only undo their changes have.
//
// The add records carry optional fields that their handlers fill in when an add is the undo of a removal
// (or a replacement), so that the undo rebuilds exactly what was there:
//   - `AddEffectCommand`: `effectID` (create under this id), `index` (insert before this position instead
//     of appending), `isEnabled`, `parameters` (instead of the catalogue's defaults) and `keyframeTracks`;
//   - `AddKeyframeCommand`: `interpolation` (instead of linear).
// Optional fields are left out of the JSON object when empty and read as empty when missing or null.
#include <cstdint>
#include <optional>
#include <string>

#include "CoreMediaPlus/ParameterValue.h"
#include "CoreMediaPlus/Rational.h"
#include "OrvantaAPI/Commands/EffectFieldTypes.h"
#include "OrvantaAPI/Commands/RecordFields.h"
#include "OrvantaAPI/Commands/RecordList.h"
#include "Platform/Core/Uuid.h"

namespace OrvantaAPI {

// MARK: Effect stack

struct AddEffectFields {
    Platform::Core::Uuid clipID;
    /// A catalogue id such as "builtin.brightness", or any other text (kept unchanged).
    std::string pluginID;
    /// The new instance's display name.
    std::string effectName;
    /// Create the instance under this id; refused when an effect already has it.
    std::optional<Platform::Core::Uuid> effectID = std::nullopt;
    /// Insert before this position (0 … count) instead of appending.
    std::optional<std::int64_t> index = std::nullopt;
    /// The instance's enabled flag; enabled when absent.
    std::optional<bool> isEnabled = std::nullopt;
    /// The instance's parameter values; the catalogue's defaults for `pluginID` when absent.
    std::optional<EffectParameterMap> parameters = std::nullopt;
    /// The instance's keyframe tracks; none when absent.
    std::optional<EffectKeyframeTracks> keyframeTracks = std::nullopt;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &AddEffectFields::clipID),
                          field("pluginID", &AddEffectFields::pluginID),
                          field("effectName", &AddEffectFields::effectName),
                          field("effectID", &AddEffectFields::effectID),
                          field("index", &AddEffectFields::index),
                          field("isEnabled", &AddEffectFields::isEnabled),
                          field("parameters", &AddEffectFields::parameters),
                          field("keyframeTracks", &AddEffectFields::keyframeTracks)};
    }
};

using AddEffectCommand = Record<AddEffectFields, "effects.addEffect", "Add Effect", Mutating::yes>;

struct RemoveEffectFields {
    Platform::Core::Uuid clipID;
    Platform::Core::Uuid effectID;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &RemoveEffectFields::clipID),
                          field("effectID", &RemoveEffectFields::effectID)};
    }
};

using RemoveEffectCommand = Record<RemoveEffectFields, "effects.removeEffect", "Remove Effect", Mutating::yes>;

struct SetEffectParameterFields {
    Platform::Core::Uuid clipID;
    Platform::Core::Uuid effectID;
    /// The key under which the value is stored; not compared with the effect's descriptors.
    std::string parameterName;
    CoreMediaPlus::ParameterValue value;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &SetEffectParameterFields::clipID),
                          field("effectID", &SetEffectParameterFields::effectID),
                          field("parameterName", &SetEffectParameterFields::parameterName),
                          field("value", &SetEffectParameterFields::value)};
    }
};

using SetEffectParameterCommand =
    Record<SetEffectParameterFields, "effects.setParameter", "Set Effect Parameter", Mutating::yes>;

struct ToggleEffectFields {
    Platform::Core::Uuid clipID;
    Platform::Core::Uuid effectID;
    /// The new state: true applies the effect, false keeps it in the stack without applying it.
    bool isEnabled;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &ToggleEffectFields::clipID),
                          field("effectID", &ToggleEffectFields::effectID),
                          field("isEnabled", &ToggleEffectFields::isEnabled)};
    }
};

using ToggleEffectCommand = Record<ToggleEffectFields, "effects.toggleEffect", "Toggle Effect", Mutating::yes>;

struct MoveEffectFields {
    Platform::Core::Uuid clipID;
    /// The index of the effect to move, 0 being the first applied.
    std::int64_t fromIndex;
    /// The position before which the effect goes, counted before the move; the count puts it last.
    std::int64_t toIndex;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &MoveEffectFields::clipID), field("fromIndex", &MoveEffectFields::fromIndex),
                          field("toIndex", &MoveEffectFields::toIndex)};
    }
};

using MoveEffectCommand = Record<MoveEffectFields, "effects.moveEffect", "Reorder Effect", Mutating::yes>;

// MARK: Keyframes

struct AddKeyframeFields {
    Platform::Core::Uuid clipID;
    Platform::Core::Uuid effectID;
    /// The parameter the keyframe animates; names its keyframe track.
    std::string parameterName;
    /// Seconds from the start of the clip (keyframe times are clip-relative).
    CoreMediaPlus::Rational time;
    CoreMediaPlus::ParameterValue value;
    /// How the value travels to the next keyframe; linear when absent.
    std::optional<KeyframeInterpolation> interpolation = std::nullopt;
    static constexpr auto describe() {
        return std::tuple{field("clipID", &AddKeyframeFields::clipID),
                          field("effectID", &AddKeyframeFields::effectID),
                          field("parameterName", &AddKeyframeFields::parameterName),
                          field("time", &AddKeyframeFields::time),
                          field("value", &AddKeyframeFields::value),
                          field("interpolation", &AddKeyframeFields::interpolation)};
    }
};

using AddKeyframeCommand = Record<AddKeyframeFields, "effects.addKeyframe", "Add Keyframe", Mutating::yes>;

struct RemoveKeyframeFields {
    Platform::Core::Uuid clipID;
    Platform::Core::Uuid effectID;
    std::string parameterName;
    /// The time of the keyframe to remove (numerator and denominator compared after normalising).
    CoreMediaPlus::Rational time;
    static constexpr auto describe() {
        return std::tuple{
            field("clipID", &RemoveKeyframeFields::clipID), field("effectID", &RemoveKeyframeFields::effectID),
            field("parameterName", &RemoveKeyframeFields::parameterName), field("time", &RemoveKeyframeFields::time)};
    }
};

using RemoveKeyframeCommand = Record<RemoveKeyframeFields, "effects.removeKeyframe", "Remove Keyframe", Mutating::yes>;

/// The effect and keyframe records that outside input may name (see ReadableCommands.h).
using EffectReadable = RecordList<AddEffectCommand, RemoveEffectCommand, SetEffectParameterCommand, ToggleEffectCommand,
                                  MoveEffectCommand, AddKeyframeCommand, RemoveKeyframeCommand>;

}  // namespace OrvantaAPI
