#pragma once
// The names of the transition kinds as the transition commands carry them: the add command reads a kind from
// its name, and the undo of a removal writes the removed transition's kind back as a name.
#include <string>
#include <string_view>

#include "EffectsEngine/TransitionType.h"

namespace OrvantaAPI {

/// The kind a transition name gives: the name is lower-cased and compared whole with "crossdissolve",
/// "dissolve", "diptoblack", "diptowhite" and "wipe", "push" or "slide" followed by "left", "right", "up"
/// or "down"; any other text gives a cross dissolve.
EffectsEngine::TransitionType parseTransitionType(std::string_view name);

/// The name written back for a kind: "crossDissolve", "dipToBlack", "dipToWhite", or "wipe", "push" or
/// "slide" followed by the direction with a capital first letter ("wipeLeft", "pushUp"). Parsing it gives
/// the same kind back.
std::string transitionTypeString(const EffectsEngine::TransitionType& type);

}  // namespace OrvantaAPI
