#pragma once
// Where the timeline panel's gestures may take a clip. A move never lays it over another clip. Where an
// interactive trim may take a clip's edge: A trim asked for past a limit stops at the limit:
// - the clip keeps at least `minimumLength` (one frame at the project rate), so a leading trim dragged
//   past the trailing edge stops that much short of it, and a trailing trim likewise;
// - the source is never read before its start (sourceIn ≥ 0) nor, when the media's length is known,
//   past its end (the source the clip plays, duration × speed from sourceIn, ends at most there);
// - the edge stops at the neighbouring clips of the track, so a trim never makes clips overlap.
// Limits the clip already breaks before the trim are not forced on it beyond the edge being moved.

#include "CoreMediaPlus/Enumerations.h"
#include "TimelineKit/CommonTypes.h"
#include "TimelineKit/EditOutcome.h"

#include <optional>

namespace TimelineKit {

class TimelineModel;

struct TrimLimits {
    /// The shortest clip a trim leaves (positive; one frame at the project rate).
    Rational minimumLength;
    /// The length of the clip's media, when known.
    std::optional<Rational> sourceLength;
};

/// `to` moved within the limits for trimming `edge` of the clip; none when the clip is unknown or a
/// time involved is invalid.
std::optional<Rational> clampedTrimTarget(const TimelineModel& model, const Uuid& clipID, CoreMediaPlus::TrimEdge edge,
                                          const Rational& to, const TrimLimits& limits);

/// Whether the clip moved to `at` on `toTrackID` would overlap another clip there (a drag refuses such a
/// move); true as well when the clip is unknown or the times are invalid. Builds no text.
bool moveWouldOverlap(const TimelineModel& model, const Uuid& clipID, const Uuid& toTrackID, const Rational& at);

/// The same test with its reason: done when the move lays the clip over nothing, else why, naming the track
/// and the time where the overlap would begin ("The clip would overlap V1 at 00:00:04:12").
EditOutcome moveOverlapRefusal(const TimelineModel& model, const Uuid& clipID, const Uuid& toTrackID,
                               const Rational& at);

}  // namespace TimelineKit
