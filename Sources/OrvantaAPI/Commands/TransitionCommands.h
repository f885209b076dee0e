#pragma once
// The transition commands: add a transition between two clips that meet, remove one, change its length. All
// are mutating. Their handlers and wiring rows are in TransitionCommands.cpp.
//
// Transitions live in the engine's transition store, outside the timeline model, so the inverses these
// commands return are the only undo their changes have. `AddTransitionCommand` carries an optional
// `transitionID` that its handler fills in when the add is the undo of a removal, so that the undo rebuilds
// the transition under its own id. Optional fields are left out of the JSON object when empty and read as
// empty when missing or null.
#include <optional>
#include <string>

#include "CoreMediaPlus/Rational.h"
#include "OrvantaAPI/Commands/RecordFields.h"
#include "OrvantaAPI/Commands/RecordList.h"
#include "Platform/Core/Uuid.h"

namespace OrvantaAPI {

struct AddTransitionFields {
    Platform::Core::Uuid clipAID;
    Platform::Core::Uuid clipBID;
    /// The kind by name, read without regard to case ("crossDissolve", "wipeLeft", …); an unknown name
    /// gives a cross dissolve.
    std::string transitionType;
    /// The length in seconds.
    CoreMediaPlus::Rational duration;
    /// Create the transition under this id; refused when a transition already has it.
    std::optional<Platform::Core::Uuid> transitionID = std::nullopt;
    static constexpr auto describe() {
        return std::tuple{field("clipAID", &AddTransitionFields::clipAID),
                          field("clipBID", &AddTransitionFields::clipBID),
                          field("transitionType", &AddTransitionFields::transitionType),
                          field("duration", &AddTransitionFields::duration),
                          field("transitionID", &AddTransitionFields::transitionID)};
    }
};

using AddTransitionCommand = Record<AddTransitionFields, "effects.addTransition", "Add Transition", Mutating::yes>;

struct RemoveTransitionFields {
    Platform::Core::Uuid transitionID;
    static constexpr auto describe() {
        return std::tuple{field("transitionID", &RemoveTransitionFields::transitionID)};
    }
};

using RemoveTransitionCommand =
    Record<RemoveTransitionFields, "effects.removeTransition", "Remove Transition", Mutating::yes>;

struct SetTransitionDurationFields {
    Platform::Core::Uuid transitionID;
    /// The new length in seconds; the transition keeps its id, kind and clips.
    CoreMediaPlus::Rational duration;
    static constexpr auto describe() {
        return std::tuple{field("transitionID", &SetTransitionDurationFields::transitionID),
                          field("duration", &SetTransitionDurationFields::duration)};
    }
};

using SetTransitionDurationCommand =
    Record<SetTransitionDurationFields, "effects.setTransitionDuration", "Change Transition Duration", Mutating::yes>;

/// The transition records that outside input may name (see ReadableCommands.h).
using TransitionReadable = RecordList<AddTransitionCommand, RemoveTransitionCommand, SetTransitionDurationCommand>;

}  // namespace OrvantaAPI
