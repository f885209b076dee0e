#pragma once
// EffectStack: the ordered effects of one clip (first applied first) with one switch for the whole stack.
//
// A shared, observable object owned by the main executor; command handlers and the inspector edit it and its
// instances there. Render threads never read it: on every change — to the list, the switch, or any state of
// an instance it holds — the stack publishes a new immutable `Snapshot`, and a renderer takes
// `snapshot()` once per frame so the whole frame sees one consistent state.
//
// Null instances are never stored (`append` ignores one, `setEffects` drops them).
// Index operations refuse out-of-range indices by returning false and changing nothing.
// Observation: `changed` announces `effects` after every change of the list and `isEnabled` after a change
// of the switch; writing `isEnabled` with its current value announces nothing. Instance edits are announced
// by the instances themselves.

#include "EffectsEngine/EffectInstance.h"
#include "EffectsEngine/SnapshotCell.h"
#include "Platform/Core/ScopedConnection.h"
#include "Platform/Core/Signal.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace EffectsEngine {

class EffectStack {
public:
    enum class Property { effects, isEnabled };

    /// The stack at one moment: the states of its instances in order and its switch.
    struct Snapshot {
        std::vector<std::shared_ptr<const EffectInstance::State>> effects;
        bool isEnabled = true;
        /// Grows by one with every publication of this stack; equal revisions mean equal content.
        std::uint64_t revision = 0;

        /// Nothing when the stack is off; otherwise the enabled effects in stack order.
        std::vector<std::shared_ptr<const EffectInstance::State>> activeEffects() const;
    };

    /// An empty, enabled stack.
    EffectStack();
    EffectStack(const EffectStack&) = delete;
    EffectStack& operator=(const EffectStack&) = delete;

    const std::vector<std::shared_ptr<EffectInstance>>& effects() const { return effects_; }
    void setEffects(std::vector<std::shared_ptr<EffectInstance>> effects);
    bool isEnabled() const { return isEnabled_; }
    void setEnabled(bool value);

    void append(std::shared_ptr<EffectInstance> effect);
    /// Removes the instance at `index`; false (no change) unless 0 ≤ index < count.
    bool remove(std::int64_t index);
    /// Removes the instance at `from` and inserts it at `to − 1` when from < to, else at `to` (so `to` counts
    /// positions before the removal and may equal the count, meaning the end). On [A, B, C]: 0→2 gives
    /// [B, A, C], 0→3 gives [B, C, A], 2→0 gives [C, A, B]. False (no change) unless 0 ≤ from < count and the
    /// destination lies in 0 … count − 1.
    bool move(std::int64_t from, std::int64_t to);

    /// Nothing when the stack is off; otherwise the enabled instances in stack order. Main executor only.
    std::vector<std::shared_ptr<EffectInstance>> activeEffects() const;

    /// The last published snapshot; safe from any thread.
    std::shared_ptr<const Snapshot> snapshot() const { return published_.load(); }

    Platform::Core::Signal<Property>& changed() { return changed_; }

private:
    void effectsChanged();
    void reconnectInstances();
    void publish();

    std::vector<std::shared_ptr<EffectInstance>> effects_;
    std::vector<Platform::Core::ScopedConnection> instanceConnections_;
    bool isEnabled_ = true;
    std::uint64_t revision_ = 0;
    SnapshotCell<Snapshot> published_;
    Platform::Core::Signal<Property> changed_;
};

}  // namespace EffectsEngine
