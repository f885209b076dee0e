#pragma once
// An effect stack and where its clip starts on the timeline: its keyframes are evaluated at composition time
// minus that start. Carries the effects of a compound clip down to the nested clips it shows.
#include <memory>

#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/EffectStack.h"

namespace RenderEngine {

struct PlacedEffectStack {
    std::shared_ptr<const EffectsEngine::EffectStack> stack;
    CoreMediaPlus::Rational clipStart;
};

}  // namespace RenderEngine
