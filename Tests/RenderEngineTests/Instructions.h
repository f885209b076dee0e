#pragma once
// Compositor instructions for the render tests: layers of numbered tracks over the first ten seconds.
#include <memory>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/EffectStack.h"
#include "Platform/Core/Uuid.h"
#include "RenderEngine/CompositorInstruction.h"

namespace RenderEngineTesting {

/// Track `track`'s picture at `opacity`, blended by `mode`, through `stack` when one is given.
inline RenderEngine::LayerInstruction layer(int track, double opacity = 1.0,
                                            CoreMediaPlus::BlendMode mode = CoreMediaPlus::BlendMode::normal,
                                            std::shared_ptr<const EffectsEngine::EffectStack> stack = nullptr) {
    return {track, Platform::Core::Uuid::random(), opacity, mode, std::move(stack), CoreMediaPlus::Rational::zero()};
}

/// `layers`, bottom first, and `transitions` from 0 to 10 s.
inline std::shared_ptr<const RenderEngine::CompositorInstruction> instructionWith(
    std::vector<RenderEngine::LayerInstruction> layers, std::vector<RenderEngine::TransitionInfo> transitions = {}) {
    std::vector<Platform::Media::CompositionTrackID> ids;
    for (const RenderEngine::LayerInstruction& layer : layers) ids.push_back(layer.trackID);
    return std::make_shared<RenderEngine::CompositorInstruction>(
        Platform::Media::MediaTimeRange{Platform::Core::MediaTime(0, 1), Platform::Core::MediaTime(10, 1)}, ids,
        std::move(layers), std::move(transitions));
}

/// Track 1 alone, opaque, through `stack` when one is given.
inline std::shared_ptr<const RenderEngine::CompositorInstruction> oneLayer(
    std::shared_ptr<const EffectsEngine::EffectStack> stack = nullptr) {
    return instructionWith({layer(1, 1.0, CoreMediaPlus::BlendMode::normal, std::move(stack))});
}

}  // namespace RenderEngineTesting
