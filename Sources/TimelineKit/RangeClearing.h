#pragma once
// Steps that clear a stretch of one track, shared by the overwrite edit and the ripple edits.
//
// The overwrite clears [R0, R1) and leaves the rest where it is. A ripple that closes a span on a
// sync-locked track clears the span the same way and then pulls what survived beyond it back to the
// span's start, so the later clips can move left without landing on anything.

#include "TimelineKit/EditSteps.h"

namespace TimelineKit {

/// Adds to `steps` what `removals` do, moving the pieces that survive right of the range (a head-trimmed
/// clip, the right part of a middle split) by `relocateBy`.
void addRemovalSteps(const EditSteps::Timeline& timeline, const std::vector<OverwriteRemoval>& removals,
                     const Rational& relocateBy, StepPair& steps);

/// Adds to `steps` the cutting out of [spanStart, spanEnd) on the track: what lies inside goes, clips
/// across either end are cut there, and the parts beyond the end move to `spanStart`. Clips that start
/// at or after `spanEnd` are left to the caller's shift. False when a cut cannot be formed.
bool addSpanClosingSteps(TimelineModel& model, const Uuid& trackID, const Rational& spanStart, const Rational& spanEnd,
                         StepPair& steps);

}  // namespace TimelineKit
