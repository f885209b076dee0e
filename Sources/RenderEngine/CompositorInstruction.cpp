/*
 * Works out how far a transition has run at a given time, and finds the transition a composition
 * track takes part in.
 */
#include "RenderEngine/CompositorInstruction.h"

#include <algorithm>

namespace RenderEngine {

double TransitionInfo::progress(const CoreMediaPlus::Rational& time) const {
    // Returning early for a zero or negative duration keeps the division below valid. With start 4
    // s and duration 2 s, time 5 s gives 0.5, and 7 s gives 1.5, clamped to 1.
    if (!time.isValid() || !(duration > CoreMediaPlus::Rational::zero())) return 0.0;
    const double value = (time - start).seconds() / duration.seconds();
    return std::clamp(value, 0.0, 1.0);
}

CompositorInstruction::CompositorInstruction(Platform::Media::MediaTimeRange timeRange,
                                             std::vector<Platform::Media::CompositionTrackID> sourceTrackIDs,
                                             std::vector<LayerInstruction> layerInstructions,
                                             std::vector<TransitionInfo> transitions)
    : VideoCompositionInstruction(timeRange, std::move(sourceTrackIDs)),
      layerInstructions_(std::move(layerInstructions)),
      transitions_(std::move(transitions)) {}

const TransitionInfo* CompositorInstruction::transitionFor(Platform::Media::CompositionTrackID track) const {
    const auto found = std::find_if(transitions_.begin(), transitions_.end(), [&](const TransitionInfo& info) {
        return info.fromTrackID == track || info.toTrackID == track;
    });
    // Points into transitions_, so it is valid only while this instruction lives.
    return found == transitions_.end() ? nullptr : &*found;
}

}  // namespace RenderEngine
