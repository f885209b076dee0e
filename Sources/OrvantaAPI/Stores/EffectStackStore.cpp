#include "OrvantaAPI/Stores/EffectStackStore.h"

#include <utility>

namespace OrvantaAPI {

EffectStackStore::EffectStackStore() = default;

// Connections go before the stacks they watch (Entry's member order), so no slot outlives its source.
EffectStackStore::~EffectStackStore() = default;

std::shared_ptr<EffectsEngine::EffectStack> EffectStackStore::stack(const Platform::Core::Uuid& clipID) {
    if (auto found = entries_.find(clipID); found != entries_.end()) return found->second.stack;

    Entry& entry = entries_[clipID];
    entry.stack = std::make_shared<EffectsEngine::EffectStack>();
    // Slots capture the id, never the entry: a slot may remove the stack while it is being delivered.
    entry.stackConnection = entry.stack->changed().connect(
        [this, clipID](EffectsEngine::EffectStack::Property property) { stackChanged(clipID, property); });
    auto created = entry.stack;
    changed_.emit(clipID);
    return created;
}

std::shared_ptr<EffectsEngine::EffectStack> EffectStackStore::existingStack(const Platform::Core::Uuid& clipID) const {
    const auto found = entries_.find(clipID);
    return found == entries_.end() ? nullptr : found->second.stack;
}

bool EffectStackStore::hasEffects(const Platform::Core::Uuid& clipID) const {
    const auto found = entries_.find(clipID);
    return found != entries_.end() && !found->second.stack->effects().empty();
}

void EffectStackStore::removeStack(const Platform::Core::Uuid& clipID) {
    const auto found = entries_.find(clipID);
    if (found == entries_.end()) return;
    // Destroying the entry disconnects its slots; the stack lives on in whoever else holds it.
    entries_.erase(found);
    changed_.emit(clipID);
}

std::set<Platform::Core::Uuid> EffectStackStore::clipIDs() const {
    std::set<Platform::Core::Uuid> ids;
    for (const auto& [clipID, entry] : entries_) ids.insert(clipID);
    return ids;
}

void EffectStackStore::stackChanged(const Platform::Core::Uuid& clipID, EffectsEngine::EffectStack::Property property) {
    if (property == EffectsEngine::EffectStack::Property::effects) {
        const auto found = entries_.find(clipID);
        if (found != entries_.end()) watchInstances(clipID, found->second);
    }
    changed_.emit(clipID);
}

void EffectStackStore::watchInstances(const Platform::Core::Uuid& clipID, Entry& entry) {
    // The stack connects to its instances before announcing a new list, so these slots run after the stack
    // has republished its snapshot: listeners that read the snapshot see the edit.
    std::vector<Platform::Core::ScopedConnection> connections;
    connections.reserve(entry.stack->effects().size());
    for (const auto& effect : entry.stack->effects()) {
        connections.push_back(effect->changed().connect(
            [this, clipID](EffectsEngine::EffectInstance::Property) { changed_.emit(clipID); }));
    }
    entry.instanceConnections = std::move(connections);
}

}  // namespace OrvantaAPI
