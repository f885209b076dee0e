#pragma once
// An effect stack and where its clip starts on the timeline: its keyframes are evaluated at composition time
// minus that start. Carries the effects and the colour grade of a compound clip down to the nested clips it
// shows.
#include <algorithm>
#include <memory>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/ColorGradingGraph.h"
#include "EffectsEngine/EffectStack.h"

namespace RenderEngine {

struct PlacedEffectStack {
    /// May be null when the compound clip has a grade but no effects.
    std::shared_ptr<const EffectsEngine::EffectStack> stack;
    CoreMediaPlus::Rational clipStart;
    /// The compound clip's colour grade (a copy nobody edits), applied after its effects; may be null.
    std::shared_ptr<const EffectsEngine::ColorGradingGraph> grade;
};

/// True when a clip shown through `enclosing` is graded by one of its compound clips.
inline bool gradedByEnclosing(const std::vector<PlacedEffectStack>& enclosing) {
    return std::ranges::any_of(enclosing, [](const PlacedEffectStack& outer) { return outer.grade != nullptr; });
}

}  // namespace RenderEngine
