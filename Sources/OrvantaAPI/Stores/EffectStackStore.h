#pragma once
// EffectStackStore: the engine's table from clip id to that clip's EffectStack. Per-clip effects do not live
// in the timeline model; every reader and writer (effects facade, effect and keyframe handlers, playback
// rebuild, export) reaches a clip's stack here and gets the same shared object, so a change made through one
// holder is seen by all.
//
// `stack` creates an empty, enabled stack on first use and the store only grows: a stack is never replaced,
// and nothing but `removeStack` takes one out (clips leaving the timeline keep theirs).
//
// Threads: the store and its stacks belong to the main executor. Render threads never touch them; they take
// a stack's `snapshot()` (resolve the stack on the main executor, hand the shared pointer over, read
// snapshots from it).
//
// Observation: `changed` carries a clip id and fires after a stack is created or removed, after its list or
// its switch changes, and after any edit of one of its instances (enabled flag, parameters, keyframes) — by
// then the stack's snapshot already shows the edit. Removing an id that has no stack announces nothing.

#include "EffectsEngine/EffectStack.h"
#include "Platform/Core/ScopedConnection.h"
#include "Platform/Core/Signal.h"
#include "Platform/Core/Uuid.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace OrvantaAPI {

class EffectStackStore {
public:
    /// An empty store.
    EffectStackStore();
    ~EffectStackStore();
    EffectStackStore(const EffectStackStore&) = delete;
    EffectStackStore& operator=(const EffectStackStore&) = delete;

    /// The clip's stack, created empty and enabled (and announced) when the clip has none. Never null.
    std::shared_ptr<EffectsEngine::EffectStack> stack(const Platform::Core::Uuid& clipID);
    /// The clip's stack when it has one, else null; never creates one (for readers such as the playback
    /// rebuild that must not grow the table).
    std::shared_ptr<EffectsEngine::EffectStack> existingStack(const Platform::Core::Uuid& clipID) const;
    /// True when the clip has a stack holding at least one effect, enabled or not. Never creates a stack.
    bool hasEffects(const Platform::Core::Uuid& clipID) const;
    /// Removes the clip's stack if there is one; holders of the stack keep it alive but are no longer
    /// observed through the store.
    void removeStack(const Platform::Core::Uuid& clipID);
    /// The clips that have a stack, in id order.
    std::set<Platform::Core::Uuid> clipIDs() const;

    /// Fires with the clip id after that clip's stack is created, removed or edited (see above).
    Platform::Core::Signal<Platform::Core::Uuid>& changed() { return changed_; }

private:
    /// A stored stack with the connections that forward its own and its instances' announcements.
    struct Entry {
        std::shared_ptr<EffectsEngine::EffectStack> stack;
        Platform::Core::ScopedConnection stackConnection;
        std::vector<Platform::Core::ScopedConnection> instanceConnections;
    };

    void watchInstances(const Platform::Core::Uuid& clipID, Entry& entry);
    void stackChanged(const Platform::Core::Uuid& clipID, EffectsEngine::EffectStack::Property property);

    std::map<Platform::Core::Uuid, Entry> entries_;
    Platform::Core::Signal<Platform::Core::Uuid> changed_;
};

}  // namespace OrvantaAPI
