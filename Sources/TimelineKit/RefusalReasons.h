#pragma once
// The sentences the timeline model refuses its requests with, in one place so that the same refusal reads
// the same from every request. They are built only when a request refuses: a done edit builds no text.
// Times are written as the window writes them (TimelineModel::timecodeOf), tracks by the names the window
// shows (TimelineModel::trackLabel); ids that name nothing are written as upper-case UUID text.

#include "TimelineKit/CommonTypes.h"
#include "TimelineKit/EditOutcome.h"

namespace TimelineKit {

class ClipModel;
class TimelineModel;

namespace RefusalReasons {

/// "Clip not found: <ID>".
EditOutcome clipNotFound(const Uuid& clipID);
/// "Track not found: <ID>": no video or audio track has the id.
EditOutcome trackNotFound(const Uuid& trackID);
/// "Subtitle track not found: <ID>".
EditOutcome subtitleTrackNotFound(const Uuid& trackID);
/// "Subtitle not found: <ID>" (a cue of the track).
EditOutcome cueNotFound(const Uuid& cueID);
/// "Marker not found: <ID>".
EditOutcome markerNotFound(const Uuid& markerID);
/// "<What> already exists: <ID>", for an addition under an id that something bears already.
EditOutcome alreadyExists(const char* what, const Uuid& id);

/// The source range ends at or before its start.
EditOutcome emptySourceRange(const TimelineModel& model, const Rational& sourceIn, const Rational& sourceOut);
/// A time given or worked out is invalid or does not fit a `Rational`.
EditOutcome timeOutOfRange();
/// The cut lies at or outside the clip's ends.
EditOutcome cutOutsideClip(const TimelineModel& model, const ClipModel& clip, const Rational& at);
/// A trim or speed change would leave the clip with a length of zero or less.
EditOutcome trimToNothing(const char* clipRole = "the clip");
/// A trim would read the clip's source before the start of its media.
EditOutcome trimBeforeMedia(const char* clipRole = "the clip");
/// The speed is not a finite number of at least the slowest exact speed.
EditOutcome unplayableSpeed(double speed);
/// The clip laid at `at` on the track would overlap `other` there.
EditOutcome wouldOverlap(const TimelineModel& model, const Uuid& trackID, const ClipModel& other, const Rational& at);
/// The edit would make the timeline end later than its duration limit (kind `beyondDurationLimit`).
EditOutcome beyondDurationLimit(const TimelineModel& model, const Rational& limit);
/// A step of the edit could not be carried out as built (the model changed under it).
EditOutcome stepFailed(const std::string& description);

}  // namespace RefusalReasons
}  // namespace TimelineKit
