/*
 * Computes both sides of a cut as plain values without writing to the clip: cutClip turns the cut
 * into an offset on the timeline and one in the source, and passes the pair on to rebaseRamp when
 * a ramp is set.
 */
#include "TimelineKit/ClipCutting.h"

namespace TimelineKit {

std::optional<ClipCut> cutClip(const ClipModel& clip, const Rational& at, const Uuid& rightPartID) {
    const Rational offset = at - clip.startTime();
    const Rational leftSourceOut = clip.sourceIn() + offset;
    const Rational sourceAtCut = clip.sourceIn() + clip.sourceOffset(offset);
    const Rational remaining = clip.endTime() - at;
    // Adds timeline length, not length times speed: start 10, in 5, out 13, speed 2 and a cut at
    // 13 give left out 8, right in 11 and right out 16.
    const Rational rightSourceOut = sourceAtCut + remaining;
    if (!leftSourceOut.isValid() || !rightSourceOut.isValid()) return std::nullopt;

    ClipModel::Snapshot right{rightPartID,  clip.sourceAssetID(), at,          sourceAtCut, rightSourceOut,
                              clip.speed(), clip.isEnabled(),     std::nullopt};
    if (clip.speedRamp())
        right.speedRamp = rebaseRamp(*clip.speedRamp(), offset.seconds(), (sourceAtCut - clip.sourceIn()).seconds());
    return ClipCut{leftSourceOut, std::move(right)};
}

CoreMediaPlus::TimeRemapCurve rebaseRamp(const CoreMediaPlus::TimeRemapCurve& ramp, double outputOffset,
                                         double sourceOffset) {
    const auto& keyframes = ramp.keyframes;
    // The bound also keeps an empty ramp from being indexed.
    std::size_t first = 0;
    while (first + 1 < keyframes.size() && keyframes[first + 1].outputTime <= outputOffset) ++first;
    CoreMediaPlus::TimeRemapCurve rebased;
    for (std::size_t i = first; i < keyframes.size(); ++i) {
        auto keyframe = keyframes[i];
        keyframe.outputTime -= outputOffset;
        keyframe.sourceTime -= sourceOffset;
        rebased.keyframes.push_back(keyframe);
    }
    return rebased;
}

}  // namespace TimelineKit
