#pragma once
// The recorded part of a speed change, shared by the speed-change request and fit to fill: the two
// differ only in how they work out the new sourceOut.

#include "TimelineKit/TimelineModel.h"

namespace TimelineKit {

/// Sets the clip's speed and sourceOut as one undo step "Speed Change", then recomputes the duration and
/// sends `ClipResized`. Refused, with nothing changed, recorded or sent, when the clip is not in the store.
EditOutcome commitSpeedChange(TimelineModel& timeline, const Uuid& clipID, double newSpeed,
                              const Rational& newSourceOut);

}  // namespace TimelineKit
