#pragma once
// The one rule for cutting a clip in two, used wherever a clip is cut: split, blade all, the insert
// edit's cuts and the overwrite's middle split.
//
// A cut keeps what the clip plays. The clip itself becomes the left part: it keeps its id, start,
// `sourceIn`, speed, enabled flag and ramp, and ends at the cut (`sourceOut = sourceIn + (at − start)`).
// The right part starts at the cut and plays on from the clip's source time there,
// `sourceIn + clip.sourceOffset(at − start)` (offset × speed, or through the ramp); it keeps the clip's
// remaining timeline length, its speed and enabled flag, and the ramp re-based to its own start. So the
// two parts play the source contiguously, and together exactly what the clip played.

#include "TimelineKit/ClipModel.h"

#include <optional>

namespace TimelineKit {

struct ClipCut {
    /// The `sourceOut` that makes the clip end at the cut.
    Rational leftSourceOut;
    /// The right part, to be built with `ClipModel::create(rightPart, clip.trackID())`.
    ClipModel::Snapshot rightPart;
};

/// The parts of `clip` cut at timeline time `at`, the right one with id `rightPartID`. Whether `at` lies
/// inside the clip is the caller's test. Nothing when a time of the cut cannot be formed (an invalid
/// time, a speed with no exact form, a result outside `Rational`'s range).
std::optional<ClipCut> cutClip(const ClipModel& clip, const Rational& at, const Uuid& rightPartID);

/// `ramp` as seen from `outputOffset` seconds into it, where it has reached `sourceOffset` seconds: the
/// curve shifted so that point is its origin, keeping the last keyframe at or before that point (the
/// segment the point lies in) and every later one.
CoreMediaPlus::TimeRemapCurve rebaseRamp(const CoreMediaPlus::TimeRemapCurve& ramp, double outputOffset,
                                         double sourceOffset);

}  // namespace TimelineKit
