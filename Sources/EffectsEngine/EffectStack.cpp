/*
 * Keeps a clip's live effect list and turns it into immutable snapshots for renderers. List edits
 * go through effectsChanged(), which reconnects to the instances, publishes and then signals. An
 * edit to a held instance arrives through its signal and republishes without a stack signal.
 */
#include "EffectsEngine/EffectStack.h"

#include "EffectsEngine/ListReordering.h"

#include <utility>

namespace EffectsEngine {

// Reads captured states, so later edits to the live instances do not affect the result.
std::vector<std::shared_ptr<const EffectInstance::State>> EffectStack::Snapshot::activeEffects() const {
    std::vector<std::shared_ptr<const EffectInstance::State>> active;
    if (!isEnabled) return active;
    for (const auto& effect : effects)
        if (effect->isEnabled) active.push_back(effect);
    return active;
}

EffectStack::EffectStack() : published_(std::make_shared<const Snapshot>()) {}

void EffectStack::setEffects(std::vector<std::shared_ptr<EffectInstance>> effects) {
    // Later loops dereference the elements without a test, so nulls have to go before the list is
    // stored.
    std::erase(effects, nullptr);
    effects_ = std::move(effects);
    effectsChanged();
}

void EffectStack::setEnabled(bool value) {
    if (isEnabled_ == value) return;
    isEnabled_ = value;
    publish();
    changed_.emit(Property::isEnabled);
}

void EffectStack::append(std::shared_ptr<EffectInstance> effect) {
    if (!effect) return;
    effects_.push_back(std::move(effect));
    effectsChanged();
}

bool EffectStack::remove(std::int64_t index) {
    if (!removeElement(effects_, index)) return false;
    effectsChanged();
    return true;
}

bool EffectStack::move(std::int64_t from, std::int64_t to) {
    if (!moveElement(effects_, from, to)) return false;
    effectsChanged();
    return true;
}

std::vector<std::shared_ptr<EffectInstance>> EffectStack::activeEffects() const {
    std::vector<std::shared_ptr<EffectInstance>> active;
    if (!isEnabled_) return active;
    for (const auto& effect : effects_)
        if (effect->isEnabled()) active.push_back(effect);
    return active;
}

// Publishing precedes the signal, so a listener that asks for the snapshot gets the new list.
void EffectStack::effectsChanged() {
    reconnectInstances();
    publish();
    changed_.emit(Property::effects);
}

void EffectStack::reconnectInstances() {
    // An instance edit changes what renders, so each one republishes the stack.
    std::vector<Platform::Core::ScopedConnection> connections;
    connections.reserve(effects_.size());
    // An instance listed twice is connected twice, so one edit to it publishes two revisions.
    for (const auto& effect : effects_)
        connections.push_back(effect->changed().connect([this](EffectInstance::Property) { publish(); }));
    instanceConnections_ = std::move(connections);
}

void EffectStack::publish() {
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->effects.reserve(effects_.size());
    // Copies pointers to immutable states, not the states themselves, which keeps publishing
    // cheap.
    for (const auto& effect : effects_) snapshot->effects.push_back(effect->state());
    snapshot->isEnabled = isEnabled_;
    // Incremented before use: the constructor's empty snapshot has revision 0 and the first one
    // built here has 1.
    snapshot->revision = ++revision_;
    published_.publish(std::move(snapshot));
}

}  // namespace EffectsEngine
