/*
 * Holds the transitions in a map ordered by id, with an index from clip id to pointers at the
 * map's own instances. Each write updates both: adding stores first and indexes afterwards, while
 * removing clears the index before the instance goes. Lookups by id use the map and lookups by
 * clip use the index. Observers are told last, once the two agree.
 */
#include "OrvantaAPI/Stores/TransitionStore.h"

#include <algorithm>
#include <utility>

namespace OrvantaAPI {

void TransitionStore::add(EffectsEngine::TransitionInstance transition) {
    // Copied before `transition` is moved from, since the map key and the announcement still need
    // it.
    const Platform::Core::Uuid id = transition.id();
    std::map<Platform::Core::Uuid, EffectsEngine::TransitionInstance>::iterator stored;
    // A project's transitions arrive in id order: each then goes after the last without a search.
    if (transitions_.empty() || transitions_.rbegin()->first < id) {
        stored = transitions_.emplace_hint(transitions_.end(), id, std::move(transition));
    } else if (const auto replaced = transitions_.find(id); replaced != transitions_.end()) {
        // The old instance's clips decide which lists it leaves, so this must precede the
        // assignment. If it joined clips 1 and 2 and the new one joins 1 and 3, list 2 drops the
        // pointer here and list 3 gains it in `remember`.
        forget(replaced->second);
        replaced->second = std::move(transition);
        stored = replaced;
    } else {
        stored = transitions_.emplace(id, std::move(transition)).first;
    }
    // Indexes the stored instance rather than the parameter, whose address would dangle once `add`
    // returns.
    remember(stored->second);
    changed_.emit(id);
}

namespace {

bool idBefore(const EffectsEngine::TransitionInstance* a, const EffectsEngine::TransitionInstance* b) {
    return a->id() < b->id();
}

}  // namespace

void TransitionStore::remember(const EffectsEngine::TransitionInstance& transition) {
    for (const auto& clipID : {transition.clipAID(), transition.clipBID()}) {
        const bool listed = byClip_.change(clipID, [&](ClipTransitions& entry) {
            // A transition from a clip to itself is listed once.
            auto& list = entry.transitions;
            // The list is kept sorted by id, so this finds either the instance itself or the place
            // where it belongs.
            const auto at = std::lower_bound(list.begin(), list.end(), &transition, idBefore);
            if (at == list.end() || *at != &transition) list.insert(at, &transition);
        });
        // The clip had no entry yet, so its list starts with this one transition.
        if (!listed) byClip_.put(clipID, ClipTransitions{{&transition}});
    }
}

void TransitionStore::forget(const EffectsEngine::TransitionInstance& transition) {
    for (const auto& clipID : {transition.clipAID(), transition.clipBID()}) {
        // Matches by address, not by id, so the pointer must be the one that `remember` listed.
        byClip_.change(clipID, [&](ClipTransitions& entry) { std::erase(entry.transitions, &transition); });
    }
}

std::optional<EffectsEngine::TransitionInstance> TransitionStore::remove(const Platform::Core::Uuid& id) {
    auto found = transitions_.find(id);
    if (found == transitions_.end()) return std::nullopt;
    // Forgotten while in place: the clips' lists hold the stored instance's address.
    forget(found->second);
    // Moved out before the erase, which destroys the stored instance.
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
    // A transition is listed under both its clips, so the first clip's list is enough whichever of
    // them is clip A.
    for (const EffectsEngine::TransitionInstance* transition : byClip_.find(firstClipID).transitions)
        if (transition->joins(firstClipID, secondClipID)) return *transition;
    return std::nullopt;
}

std::vector<EffectsEngine::TransitionInstance> TransitionStore::touching(const Platform::Core::Uuid& clipID) const {
    std::vector<EffectsEngine::TransitionInstance> result;
    forEachTouching(clipID, [&](const EffectsEngine::TransitionInstance& transition) { result.push_back(transition); });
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
