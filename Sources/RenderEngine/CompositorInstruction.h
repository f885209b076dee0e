#pragma once
// The per-span plan that the composition builder hands the compositor through the media layer's video
// composition. A `CompositorInstruction` covers one span of composition time between clip boundaries and
// lists its layers bottom first; each `LayerInstruction` names the composition track whose source frame
// is the layer's picture and carries the clip's look (live effect stack, opacity, blend mode) and the
// clip's start, so that effect keyframes are evaluated in clip time. A `TransitionInfo` joins two of the
// span's layers (outgoing and incoming clip of one timeline track) into one picture.
//
// Instructions are immutable once built and are read from the compositor's thread; the effect stacks
// they point to are the live stacks, read through their published snapshots.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CoreMediaPlus/Enumerations.h"
#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/ColorGradingGraph.h"
#include "EffectsEngine/EffectStack.h"
#include "EffectsEngine/TransitionType.h"
#include "RenderEngine/PlacedEffectStack.h"
#include "Platform/Core/Uuid.h"
#include "Platform/Media/VideoCompositor.h"

namespace RenderEngine {

struct LayerInstruction {
    Platform::Media::CompositionTrackID trackID = 0;
    Platform::Core::Uuid clipID;
    /// Below 1 the picture's alpha is scaled by it; 1 or more leaves the picture as it is.
    double opacity = 1.0;
    /// How the layer combines with the layers below; not used for the bottom layer.
    CoreMediaPlus::BlendMode blendMode = CoreMediaPlus::BlendMode::normal;
    /// The clip's live effect stack, applied before opacity; may be null.
    std::shared_ptr<const EffectsEngine::EffectStack> effectStack;
    /// Where the clip starts on the timeline: effects are evaluated at composition time − clipStart.
    CoreMediaPlus::Rational clipStart;
    /// Set when the clip's media is offline: the layer then shows black with this name written small
    /// ("media offline"), instead of being left out.
    std::optional<std::string> offlineName;
    /// The effects of the compound clips the clip is shown through, innermost first, applied after its own.
    std::vector<PlacedEffectStack> enclosingEffects;
    /// The clip's colour grade, applied after its effects and before opacity; may be null.
    std::shared_ptr<const EffectsEngine::ColorGradingGraph> grade;
};

struct TransitionInfo {
    EffectsEngine::TransitionType type = EffectsEngine::TransitionType::crossDissolve();
    /// The whole transition's span on the timeline; progress = (t − start) / duration.
    CoreMediaPlus::Rational start;
    CoreMediaPlus::Rational duration;
    /// Composition tracks of the outgoing and of the incoming clip within this span.
    Platform::Media::CompositionTrackID fromTrackID = 0;
    Platform::Media::CompositionTrackID toTrackID = 0;

    /// How far the transition has run at composition time `time`, clamped to [0, 1]: 0 shows only the
    /// outgoing picture, 1 only the incoming one.
    double progress(const CoreMediaPlus::Rational& time) const;
};

class CompositorInstruction final : public Platform::Media::VideoCompositionInstruction {
public:
    /// `sourceTrackIDs` become the required source tracks, in the order given.
    CompositorInstruction(Platform::Media::MediaTimeRange timeRange,
                          std::vector<Platform::Media::CompositionTrackID> sourceTrackIDs,
                          std::vector<LayerInstruction> layerInstructions,
                          std::vector<TransitionInfo> transitions = {});

    /// The composed frame may be post-processed by whoever shows it.
    static constexpr bool enablePostProcessing = true;
    /// Every frame of the span is composed anew.
    static constexpr bool containsTweening = true;
    /// No track is passed through unchanged: every frame goes to the compositor.
    static constexpr Platform::Media::CompositionTrackID passthroughTrackID = 0;

    /// Bottom layer first.
    const std::vector<LayerInstruction>& layerInstructions() const { return layerInstructions_; }
    /// Transitions drawn in this span, at most one per timeline track.
    const std::vector<TransitionInfo>& transitions() const { return transitions_; }
    /// The transition whose outgoing or incoming layer is on `track`, or null.
    const TransitionInfo* transitionFor(Platform::Media::CompositionTrackID track) const;

private:
    std::vector<LayerInstruction> layerInstructions_;
    std::vector<TransitionInfo> transitions_;
};

}  // namespace RenderEngine
