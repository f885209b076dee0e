/*
 * Turns a run of frames into timed tracking results. The span overload wraps its frames as a
 * source and hands over to the streaming overload, which feeds one tracker frame by frame and
 * stops pulling frames at the first loss.
 */
#include "EffectsEngine/MotionTracker.h"

namespace EffectsEngine {

using CoreMediaPlus::Rational;
namespace Vision = Platform::Vision;

Rational MotionTracker::frameDuration(const Rational& frameRate) {
    // Keeps the division below away from a zero rate; a rate of 30000/1001 gives 1001/30000.
    if (!frameRate.isValid() || !(frameRate > Rational(0, 1))) return Rational(1, 30);
    return Rational(1, 1) / frameRate;
}

std::vector<TrackingResult> MotionTracker::trackObject(const TrackingRect& initialRegion,
                                                       std::span<const Vision::FrameView> frames,
                                                       const Rational& startTime, const Rational& frameRate) const {
    std::size_t next = 0;
    return trackObject(
        initialRegion,
        [&]() -> std::optional<Vision::FrameView> {
            if (next == frames.size()) return std::nullopt;
            return frames[next++];
        },
        startTime, frameRate);
}

std::vector<TrackingResult> MotionTracker::trackObject(const TrackingRect& initialRegion, const FrameSource& nextFrame,
                                                       const Rational& startTime, const Rational& frameRate) const {
    std::vector<TrackingResult> results;
    std::optional<Vision::FrameView> frame = nextFrame();
    // A source without frames gives an empty list before a tracker is built from the initial
    // region.
    if (!frame) return results;

    const Rational duration = frameDuration(frameRate);
    Vision::ObjectTracker tracker(trackingLevel_,
                                  {initialRegion.x, initialRegion.y, initialRegion.width, initialRegion.height});
    // The next frame is pulled only after the current one was tracked, since the source may then
    // release the old pixels.
    for (std::int64_t index = 0; frame; ++index, frame = nextFrame()) {
        const auto found = tracker.track(*frame);
        // A confidence equal to the threshold still counts as found.
        if (!found || found->confidence < confidenceThreshold_) break;
        const auto& box = found->box;
        results.push_back(
            {{box.x, box.y, box.width, box.height}, found->confidence, startTime + Rational(index, 1) * duration});
    }
    return results;
}

}  // namespace EffectsEngine
