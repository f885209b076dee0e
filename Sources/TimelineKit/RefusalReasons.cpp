#include "TimelineKit/RefusalReasons.h"

#include "TimelineKit/ClipModel.h"
#include "TimelineKit/TimelineModel.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace TimelineKit::RefusalReasons {

EditOutcome clipNotFound(const Uuid& clipID) { return EditOutcome::notFound("Clip not found: " + clipID.string()); }

EditOutcome trackNotFound(const Uuid& trackID) { return EditOutcome::notFound("Track not found: " + trackID.string()); }

EditOutcome subtitleTrackNotFound(const Uuid& trackID) {
    return EditOutcome::notFound("Subtitle track not found: " + trackID.string());
}

EditOutcome cueNotFound(const Uuid& cueID) { return EditOutcome::notFound("Subtitle not found: " + cueID.string()); }

EditOutcome markerNotFound(const Uuid& markerID) {
    return EditOutcome::notFound("Marker not found: " + markerID.string());
}

EditOutcome alreadyExists(const char* what, const Uuid& id) {
    return EditOutcome::refused(RefusalKind::idInUse, std::string(what) + " already exists: " + id.string());
}

EditOutcome emptySourceRange(const TimelineModel& model, const Rational& sourceIn, const Rational& sourceOut) {
    if (!sourceIn.isValid() || !sourceOut.isValid()) return timeOutOfRange();
    return EditOutcome::notPossible("The source range is empty: it ends at " + model.timecodeOf(sourceOut) +
                                    ", not after its start at " + model.timecodeOf(sourceIn));
}

EditOutcome timeOutOfRange() { return EditOutcome::notPossible("A time of the edit is out of range"); }

EditOutcome cutOutsideClip(const TimelineModel& model, const ClipModel& clip, const Rational& at) {
    return EditOutcome::notPossible("The cut at " + model.timecodeOf(at) + " is not inside the clip, which runs from " +
                                    model.timecodeOf(clip.startTime()) + " to " + model.timecodeOf(clip.endTime()));
}

EditOutcome trimToNothing(const char* clipRole) {
    return EditOutcome::notPossible(std::string("The edit would leave ") + clipRole + " with no length");
}

EditOutcome trimBeforeMedia(const char* clipRole) {
    return EditOutcome::notPossible(std::string("The edit would start ") + clipRole + " before the start of its media");
}

EditOutcome unplayableSpeed(double speed) {
    char text[48];
    const int length = std::snprintf(text, sizeof text, "%g", speed);
    return EditOutcome::notPossible("The speed must be a finite number of at least 0.000001, not " +
                                    std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0));
}

EditOutcome wouldOverlap(const TimelineModel& model, const Uuid& trackID, const ClipModel& other, const Rational& at) {
    const Rational from = std::max(at, other.startTime());
    return EditOutcome::notPossible("The clip would overlap " + model.trackLabel(trackID) + " at " +
                                    model.timecodeOf(from));
}

EditOutcome beyondDurationLimit(const TimelineModel& model, const Rational& limit) {
    return EditOutcome::refused(RefusalKind::beyondDurationLimit,
                                "The timeline would end after its limit of " + model.timecodeOf(limit));
}

EditOutcome stepFailed(const std::string& description) {
    return EditOutcome::notPossible("The edit \"" + description + "\" could not be carried out");
}

}  // namespace TimelineKit::RefusalReasons
