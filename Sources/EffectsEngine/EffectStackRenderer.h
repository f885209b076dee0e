#pragma once
// EffectStackRenderer: applies one clip's effects, taken from a stack snapshot, to a frame at a time.
//
// For each active effect in order: its parameters are evaluated at the time; a built-in effect (pluginID
// names a catalogue row) is applied through the filter effect made for that instance on first use and kept
// by instance id, so stateful processors (background removal) keep their state across frames; any other
// pluginID is taken as an imaging filter name and applied with every present parameter mapped to the input
// key of the same name (made per frame, never kept). Custom processors receive the frame time.
//
// Thread-safe: the cache is guarded by a lock that is never held while an effect is applied. Renderers take
// `EffectStack::snapshot()` once per frame and hand it here, so a frame never sees half an edit.

#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/CIFilterEffect.h"
#include "EffectsEngine/EffectStack.h"
#include "Platform/Core/Uuid.h"
#include "Platform/Imaging/Image.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace EffectsEngine {

class EffectStackRenderer {
public:
    EffectStackRenderer() = default;
    EffectStackRenderer(const EffectStackRenderer&) = delete;
    EffectStackRenderer& operator=(const EffectStackRenderer&) = delete;

    /// `image` through the snapshot's active effects at `time`; `image` itself when none is active.
    Platform::Imaging::Image apply(const EffectStack::Snapshot& stack, const Platform::Imaging::Image& image,
                                   const CoreMediaPlus::Rational& time);

    /// One effect at `time`, as `apply` does for each active effect.
    Platform::Imaging::Image applyEffect(const EffectInstance::State& effect, const Platform::Imaging::Image& image,
                                         const CoreMediaPlus::Rational& time);

    /// How many built-in instances have a kept filter effect.
    std::size_t cachedEffectCount() const;

private:
    /// The kept filter effect of a built-in instance (made on first use); null for a pluginID outside the
    /// catalogue.
    std::shared_ptr<const CIFilterEffect> builtInEffect(const EffectInstance::State& effect);

    mutable std::mutex mutex_;
    std::unordered_map<Platform::Core::Uuid, std::shared_ptr<const CIFilterEffect>> builtInEffects_;
};

}  // namespace EffectsEngine
