#pragma once
// TransitionStore: every transition of the engine by its id. Transitions do not live in the timeline model;
// the transition command handlers write this table and the transition facade and the playback rebuild read
// it. It starts empty with every engine; a save writes its transitions into the project's sequence and a load
// puts them back under their ids (Persistence/ProjectSnapshot.h, ProjectRestore.h).
//
// The store itself allows two transitions between one pair of clips; refusing the second is the add
// command's validation. Iteration (`all`, `ids`, `touching`, the pair lookup) is in transition-id order, not the
// order of adding. Each clip's transitions are kept by clip id, so what one clip joins is found without walking
// every transition (a split, a track's playback records).
//
// Threads: main executor only (the command handlers run their validation and execution there too).
// Observation: `changed` carries a transition id and fires after an instance is stored under it (new or
// replacing) and after it is removed; removing an unknown id announces nothing.

#include "EffectsEngine/TransitionInstance.h"
#include "Platform/Core/Signal.h"
#include "Platform/Core/Uuid.h"
#include "Platform/Core/UuidTable.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace OrvantaAPI {

class TransitionStore {
public:
    /// An empty store.
    TransitionStore() = default;
    TransitionStore(const TransitionStore&) = delete;
    TransitionStore& operator=(const TransitionStore&) = delete;

    /// Stores `transition` under its own id, replacing an instance with the same id.
    void add(EffectsEngine::TransitionInstance transition);
    /// Removes the instance with `id` and returns it; nothing when there is none.
    std::optional<EffectsEngine::TransitionInstance> remove(const Platform::Core::Uuid& id);

    /// The instance with `id`, or nothing.
    std::optional<EffectsEngine::TransitionInstance> transition(const Platform::Core::Uuid& id) const;
    /// The first instance (in id order) joining the two clips in either order, or nothing.
    std::optional<EffectsEngine::TransitionInstance> transition(const Platform::Core::Uuid& firstClipID,
                                                                const Platform::Core::Uuid& secondClipID) const;
    /// Every instance, in id order.
    std::vector<EffectsEngine::TransitionInstance> all() const;
    /// The instances whose clip A or clip B is `clipID`, in id order.
    std::vector<EffectsEngine::TransitionInstance> touching(const Platform::Core::Uuid& clipID) const;
    /// Calls `visit` with each instance `touching` would give, without copying them; `visit` must not
    /// change the store.
    template <typename Visit>
    void forEachTouching(const Platform::Core::Uuid& clipID, Visit&& visit) const {
        for (const EffectsEngine::TransitionInstance* transition : byClip_.find(clipID).transitions) visit(*transition);
    }
    std::set<Platform::Core::Uuid> ids() const;
    bool isEmpty() const { return transitions_.empty(); }

    /// Fires with the transition id after an instance is stored or removed.
    Platform::Core::Signal<Platform::Core::Uuid>& changed() { return changed_; }

private:
    /// A clip's transitions, in id order: the store's own instances (a map keeps each in place until erased).
    struct ClipTransitions {
        std::vector<const EffectsEngine::TransitionInstance*> transitions;
        explicit operator bool() const { return !transitions.empty(); }
    };

    void remember(const EffectsEngine::TransitionInstance& transition);
    void forget(const EffectsEngine::TransitionInstance& transition);

    std::map<Platform::Core::Uuid, EffectsEngine::TransitionInstance> transitions_;
    Platform::Core::UuidTable<ClipTransitions> byClip_;
    Platform::Core::Signal<Platform::Core::Uuid> changed_;
};

}  // namespace OrvantaAPI
