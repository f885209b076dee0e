/*
 * Keeps an ordered list of effects and a cache of the audio units built for them, keyed by effect
 * id. Building walks the list in order, refreshing cached units and making those that are absent.
 * Changes to the list and to the cache are announced separately through changed_, after the change
 * is made.
 */
#include "AudioEngine/AudioEffectChain.h"

#include "AudioEngine/EffectUnitMapping.h"

#include <algorithm>
#include <utility>

namespace AudioEngine {

void AudioEffectChain::append(std::shared_ptr<AudioEffectInstance> effect) {
    effects_.push_back(std::move(effect));
    changed_.emit(Property::effects);
}

std::shared_ptr<AudioEffectInstance> AudioEffectChain::remove(const Platform::Core::Uuid& id) {
    // The cached unit goes first, and its notification is sent even when the id is unknown; the
    // effects notification needs a match.
    audioUnits_.erase(id);
    changed_.emit(Property::audioUnits);
    const auto found = std::find_if(effects_.begin(), effects_.end(), [&](const auto& e) { return e->id() == id; });
    if (found == effects_.end()) return nullptr;
    auto removed = *found;
    effects_.erase(found);
    changed_.emit(Property::effects);
    return removed;
}

void AudioEffectChain::move(std::int64_t fromIndex, std::int64_t toIndex) {
    const auto count = static_cast<std::int64_t>(effects_.size());
    // toIndex is a gap in the list before the move, so it may equal count, meaning the end;
    // fromIndex must name an element.
    if (fromIndex < 0 || fromIndex >= count || toIndex < 0 || toIndex > count) return;
    auto moved = effects_[static_cast<std::size_t>(fromIndex)];
    effects_.erase(effects_.begin() + fromIndex);
    changed_.emit(Property::effects);
    // Erasing shifts later elements down by one. In [A, B, C], moving 0 to 2 leaves [B, C] and
    // inserts at 1, giving [B, A, C].
    const auto destination = fromIndex < toIndex ? toIndex - 1 : toIndex;
    effects_.insert(effects_.begin() + destination, std::move(moved));
    changed_.emit(Property::effects);
}

void AudioEffectChain::toggleEnabled(const Platform::Core::Uuid& id) {
    const auto effect = findEffect(id);
    if (!effect) return;
    effect->setEnabled(!effect->isEnabled());
    // A unit already built follows the switch at once, without a rebuild.
    if (const auto unit = cachedUnit(id)) unit->setBypass(!effect->isEnabled());
}

std::vector<AudioEffectChain::Unit> AudioEffectChain::buildAudioUnits() {
    std::vector<Unit> units;
    units.reserve(effects_.size());
    bool cacheChanged = false;
    for (const auto& effect : effects_) {
        if (const auto cached = cachedUnit(effect->id())) {
            cached->setBypass(!effect->isEnabled());
            // A cached unit is reused, with bypass and parameters brought up to the effect's
            // present state.
            EffectUnitMapping::applyParameters(*cached, *effect);
            units.push_back(cached);
            continue;
        }
        auto unit = buildAudioUnit(*effect);
        // An effect without a unit is left out and not cached, so the result can be shorter than
        // effects_ and the next call tries again.
        if (!unit) continue;
        audioUnits_[effect->id()] = unit;
        cacheChanged = true;
        units.push_back(std::move(unit));
    }
    if (cacheChanged) changed_.emit(Property::audioUnits);
    return units;
}

AudioEffectChain::Unit AudioEffectChain::buildAudioUnit(const AudioEffectInstance& effect) {
    return EffectUnitMapping::makeUnit(effect);
}

void AudioEffectChain::clearAudioUnits() {
    // The effects stay, so the next buildAudioUnits makes every unit anew.
    audioUnits_.clear();
    changed_.emit(Property::audioUnits);
}

AudioEffectChain::Unit AudioEffectChain::cachedUnit(const Platform::Core::Uuid& id) const {
    const auto found = audioUnits_.find(id);
    return found == audioUnits_.end() ? nullptr : found->second;
}

std::shared_ptr<AudioEffectInstance> AudioEffectChain::findEffect(const Platform::Core::Uuid& id) const {
    const auto found = std::find_if(effects_.begin(), effects_.end(), [&](const auto& e) { return e->id() == id; });
    return found == effects_.end() ? nullptr : *found;
}

}  // namespace AudioEngine
