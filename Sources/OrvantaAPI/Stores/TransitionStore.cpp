#include "OrvantaAPI/Stores/TransitionStore.h"

#include <utility>

namespace OrvantaAPI {

void TransitionStore::add(EffectsEngine::TransitionInstance transition) {
    const Platform::Core::Uuid id = transition.id();
    // Placed from the end: a project's transitions arrive in id order, each then stored without a search.
    transitions_.insert_or_assign(transitions_.end(), id, std::move(transition));
    changed_.emit(id);
}

std::optional<EffectsEngine::TransitionInstance> TransitionStore::remove(const Platform::Core::Uuid& id) {
    auto found = transitions_.find(id);
    if (found == transitions_.end()) return std::nullopt;
    EffectsEngine::TransitionInstance removed = std::move(found->second);
    transitions_.erase(found);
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
    for (const auto& [id, transition] : transitions_) {
        if (transition.joins(firstClipID, secondClipID)) return transition;
    }
    return std::nullopt;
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
