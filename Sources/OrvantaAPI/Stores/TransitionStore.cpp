#include "OrvantaAPI/Stores/TransitionStore.h"

#include <utility>

namespace OrvantaAPI {

void TransitionStore::add(EffectsEngine::TransitionInstance transition) {
    const Platform::Core::Uuid id = transition.id();
    const Platform::Core::Uuid clipA = transition.clipAID();
    const Platform::Core::Uuid clipB = transition.clipBID();
    // A project's transitions arrive in id order: each then goes after the last without a search.
    if (transitions_.empty() || transitions_.rbegin()->first < id) {
        transitions_.emplace_hint(transitions_.end(), id, std::move(transition));
    } else if (const auto replaced = transitions_.find(id); replaced != transitions_.end()) {
        forget(replaced->second);
        replaced->second = std::move(transition);
    } else {
        transitions_.emplace(id, std::move(transition));
    }
    byClip_[clipA].insert(id);
    byClip_[clipB].insert(id);
    changed_.emit(id);
}

void TransitionStore::forget(const EffectsEngine::TransitionInstance& transition) {
    for (const auto& clipID : {transition.clipAID(), transition.clipBID()}) {
        const auto found = byClip_.find(clipID);
        if (found == byClip_.end()) continue;
        found->second.erase(transition.id());
        if (found->second.empty()) byClip_.erase(found);
    }
}

std::optional<EffectsEngine::TransitionInstance> TransitionStore::remove(const Platform::Core::Uuid& id) {
    auto found = transitions_.find(id);
    if (found == transitions_.end()) return std::nullopt;
    EffectsEngine::TransitionInstance removed = std::move(found->second);
    transitions_.erase(found);
    forget(removed);
    changed_.emit(id);
    return removed;
}

std::optional<EffectsEngine::TransitionInstance> TransitionStore::transition(const Platform::Core::Uuid& id) const {
    const auto found = transitions_.find(id);
    if (found == transitions_.end()) return std::nullopt;
    return found->second;
}

std::optional<EffectsEngine::TransitionInstance> TransitionStore::transition(
    const Platform::Core::Uuid& firstClipID, const Platform::Core::Uuid& secondClipID) const {
    const auto found = byClip_.find(firstClipID);
    if (found == byClip_.end()) return std::nullopt;
    for (const auto& id : found->second) {
        const auto& transition = transitions_.at(id);
        if (transition.joins(firstClipID, secondClipID)) return transition;
    }
    return std::nullopt;
}

std::vector<EffectsEngine::TransitionInstance> TransitionStore::touching(const Platform::Core::Uuid& clipID) const {
    std::vector<EffectsEngine::TransitionInstance> result;
    if (const auto found = byClip_.find(clipID); found != byClip_.end())
        for (const auto& id : found->second) result.push_back(transitions_.at(id));
    return result;
}

std::vector<EffectsEngine::TransitionInstance> TransitionStore::all() const {
    std::vector<EffectsEngine::TransitionInstance> result;
    result.reserve(transitions_.size());
    for (const auto& [id, transition] : transitions_) result.push_back(transition);
    return result;
}

std::set<Platform::Core::Uuid> TransitionStore::ids() const {
    std::set<Platform::Core::Uuid> result;
    for (const auto& [id, transition] : transitions_) result.insert(id);
    return result;
}

}  // namespace OrvantaAPI
