#pragma once
// AudioEffectChain: the ordered effects of one audio track (first applied first) and, per effect id, the
// effect unit built for it. Units are cached: a rebuild hands out the same unit objects again with their
// bypass and parameters refreshed, so reordering, toggling or editing never makes a new unit. A cached unit
// leaves the cache only through `remove` of its effect or `clearAudioUnits`.
//
// Observation: `changed` announces `effects` or `audioUnits` after each change (a move announces `effects`
// twice, for the removal and the insertion). Used from one thread at a time; the render thread never calls
// into the chain, it only runs the units.

#include "AudioEngine/AudioEffectInstance.h"
#include "Platform/Audio/EffectUnit.h"
#include "Platform/Core/Signal.h"
#include "Platform/Core/Uuid.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace AudioEngine {

class AudioEffectChain {
public:
    enum class Property { effects, audioUnits };
    using Unit = std::shared_ptr<Platform::Audio::EffectUnit>;

    AudioEffectChain() = default;
    AudioEffectChain(const AudioEffectChain&) = delete;
    AudioEffectChain& operator=(const AudioEffectChain&) = delete;

    const std::vector<std::shared_ptr<AudioEffectInstance>>& effects() const { return effects_; }

    /// Adds at the end. Ids are not checked for uniqueness.
    void append(std::shared_ptr<AudioEffectInstance> effect);
    /// Forgets the cached unit of `id` (announced even when there was none), then removes and returns the
    /// first effect with that id; null when there is none.
    std::shared_ptr<AudioEffectInstance> remove(const Platform::Core::Uuid& id);
    /// Moves the effect at `fromIndex` to the insertion point `toIndex` of the list before the move;
    /// nothing unless 0 ≤ fromIndex < n and 0 ≤ toIndex ≤ n.
    void move(std::int64_t fromIndex, std::int64_t toIndex);
    /// Flips the first matching effect's enabled flag and, when its unit is built, its bypass at once.
    void toggleEnabled(const Platform::Core::Uuid& id);

    /// The units of the current effects in chain order, each built once and then reused with its bypass and
    /// parameters applied anew. An effect that yields no unit is left out (and tried again next time).
    std::vector<Unit> buildAudioUnits();
    /// A new unit for one instance, or null (see EffectUnitMapping).
    static Unit buildAudioUnit(const AudioEffectInstance& effect);
    /// Forgets every cached unit; the next build makes new ones.
    void clearAudioUnits();

    /// The unit cached for `id`, or null.
    Unit cachedUnit(const Platform::Core::Uuid& id) const;

    Platform::Core::Signal<Property>& changed() { return changed_; }

private:
    std::shared_ptr<AudioEffectInstance> findEffect(const Platform::Core::Uuid& id) const;

    std::vector<std::shared_ptr<AudioEffectInstance>> effects_;
    std::unordered_map<Platform::Core::Uuid, Unit> audioUnits_;
    Platform::Core::Signal<Property> changed_;
};

}  // namespace AudioEngine
