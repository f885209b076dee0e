/*
 * Folds one frame through the snapshot's enabled effects, so that each effect's output is the next
 * one's input. For each effect the kept filter object is looked up by instance id or made from its
 * catalogue row; without a row, a throwaway filter is built from the pluginID. The mutex covers
 * just the map operations, not the making or applying of filters.
 */
#include "EffectsEngine/EffectStackRenderer.h"

#include "EffectsEngine/BuiltInEffects.h"

namespace EffectsEngine {

using CoreMediaPlus::Rational;
using Platform::Imaging::Image;

Image EffectStackRenderer::apply(const EffectStack::Snapshot& stack, const Image& image, const Rational& time) {
    if (!stack.isEnabled) return image;
    Image picture = image;
    for (const auto& effect : stack.effects) {
        if (effect->isEnabled) picture = applyEffect(*effect, picture, time);
    }
    return picture;
}

Image EffectStackRenderer::applyEffect(const EffectInstance::State& effect, const Image& image, const Rational& time) {
    const auto parameters = effect.currentValues(time);
    if (const auto filterEffect = builtInEffect(effect)) return filterEffect->apply(image, parameters, time);

    CIFilterEffect::ParameterMapping sameNames;
    for (const auto& name : parameters.allKeys()) sameNames.emplace(name, name);
    return CIFilterEffect::named(effect.pluginID, std::move(sameNames))->apply(image, parameters);
}

// The key is the instance id, not the pluginID, so two instances of the same effect do not share
// processor state.
std::shared_ptr<const CIFilterEffect> EffectStackRenderer::builtInEffect(const EffectInstance::State& effect) {
    {
        std::lock_guard lock(mutex_);
        if (auto found = builtInEffects_.find(effect.id); found != builtInEffects_.end()) return found->second;
    }
    const auto* row = BuiltInEffects::descriptor(effect.pluginID);
    if (!row) return nullptr;
    // Made outside the lock; should two threads race on a new instance, the first one stored is kept.
    auto made = row->makeEffect();
    std::lock_guard lock(mutex_);
    // try_emplace leaves an existing entry alone and returns it, so a thread that lost the race
    // also hands out the stored effect.
    return builtInEffects_.try_emplace(effect.id, std::move(made)).first->second;
}

std::size_t EffectStackRenderer::cachedEffectCount() const {
    std::lock_guard lock(mutex_);
    return builtInEffects_.size();
}

}  // namespace EffectsEngine
