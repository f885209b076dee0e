#pragma once
// RenderPlan: what one composition time shows — the visible layers bottom first, each with its clip, the time
// in the clip's source, its placement, opacity, blend mode and a summary hash of its effects — so that a
// renderer can compose the frame and a cache can name each layer's frame by a FrameHash.
//
// The effect hash covers everything of the clip's effects that decides the pixels at that source time: the
// active effects' ids, plug-ins and order, and their parameter values at the clip's time (static values and
// keyframe tracks alike), and so do the effects of the compound clips the clip is shown through. A parameter
// edit therefore changes the hash; speed and speed ramps reach the source time. A layer's `frameHash` leaves
// out placement, opacity and blend mode (they apply after the clip's own frame); the plan's `frameHash`
// covers them all.
//
// RenderPlanBuilder derives a plan from the same per-track records the composition builder consumes; a
// clip that is switched off, on a muted track, or whose speed has no exact positive form shows nothing.
// Hashes are the same in every process.
#include <cstdint>
#include <vector>

#include "CoreMediaPlus/Enumerations.h"
#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/EffectStack.h"
#include "RenderEngine/CompositionBuilder.h"
#include "RenderEngine/FrameHash.h"

namespace RenderEngine {

struct RenderTransform {
    double translateX = 0;
    double translateY = 0;
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0;

    static const RenderTransform identity;
    friend bool operator==(const RenderTransform&, const RenderTransform&) = default;
};
inline const RenderTransform RenderTransform::identity{};

struct RenderLayer {
    Platform::Core::Uuid clipID;
    CoreMediaPlus::Rational sourceTime;
    RenderTransform transform;
    double opacity = 1.0;
    CoreMediaPlus::BlendMode blendMode = CoreMediaPlus::BlendMode::normal;
    std::int64_t effectStackHash = 0;
    /// False when the layer carries a look its hash cannot name (a colour grade): its frames are not cached.
    bool isCacheable = true;

    FrameHash frameHash() const { return {clipID, sourceTime, effectStackHash}; }
    /// Feeds every field, in declaration order.
    void feed(HashFeeder& feeder) const;
    friend bool operator==(const RenderLayer&, const RenderLayer&) = default;
};

struct RenderPlan {
    struct Size {
        double width = 0;
        double height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };
    CoreMediaPlus::Rational compositionTime;
    Size renderSize;
    std::vector<RenderLayer> layers;

    /// The composition time, the render size and every layer's fields, in order.
    std::int64_t frameHash() const;
    /// True when every layer is.
    bool isCacheable() const;
};

class RenderPlanBuilder {
public:
    /// The layers of `tracks` (bottom first; clips in their order) visible at `compositionTime`.
    RenderPlan buildPlan(const std::vector<CompositionBuilder::TrackBuildData>& tracks,
                         const CoreMediaPlus::Rational& compositionTime, RenderPlan::Size renderSize) const;
};

/// Feeds the active effects of `stack` (none when null or switched off) as they render at `clipTime`: each
/// effect's id, plug-in and parameter values (sorted by name) at that time.
void feedEffects(HashFeeder& feeder, const EffectsEngine::EffectStack::Snapshot* stack,
                 const CoreMediaPlus::Rational& clipTime);

/// The hash of a clip's own effects at `clipTime` followed by those of its enclosing compound clips, each at
/// its own clip time (`compositionTime` − its start); 0 when there is nothing to feed. With `revisions`, the
/// revision of every stack snapshot read is appended there (one snapshot per stack, the one hashed).
std::int64_t effectStackHash(const EffectsEngine::EffectStack* stack, const std::vector<PlacedEffectStack>& enclosing,
                             const CoreMediaPlus::Rational& clipTime, const CoreMediaPlus::Rational& compositionTime,
                             std::vector<std::uint64_t>* revisions = nullptr);

}  // namespace RenderEngine
