// Append at end, place on top, fit to fill and replace: each lays one stretch of source onto the
// timeline as a new clip, built from the basic requests (add, delete, track insert, speed change), each
// of which records its own undo step and sends its own event. N is the new clip, | the time asked for:
//
//   append          V1 [ A ][ B ]            ->  V1 [ A ][ B ][ N ]
//   place on top    V1 [   A|  ]             ->  V1 [   A   ]
//                   V2    [B]                    V2    [B][ N ]          (the first video track free there;
//                                                                         a new one when none is)
//   fit to fill     V1 [ A ]|    |           ->  V1 [ A ][ N  ]          (N's speed set so that its source fills
//                                                                         the length asked for)
//   replace         V1 [ A ][ B| ][ C ]      ->  V1 [ A ][ N  ][ C ]     (N takes B's place and length, its
//                                                                         source lined up on the playhead)
//
// Everything a request could refuse is tested before the first of them runs, so an edit never stops
// half-way with some of its steps recorded. The steps of one edit are one command of the undo history, which
// its limit keeps or drops whole.

#include "TimelineKit/MainThread.h"
#include "TimelineKit/RefusalReasons.h"
#include "TimelineKit/ModelStep.h"
#include "TimelineKit/SpeedChangeEdit.h"
#include "TimelineKit/TimelineModel.h"

#include <algorithm>
#include <cmath>

namespace TimelineKit {
namespace {

bool isNonEmptySourceRange(const Rational& sourceIn, const Rational& sourceOut) {
    return allValid(sourceIn, sourceOut) && sourceIn < sourceOut;
}

/// True when a clip of the track overlaps [at, end); a clip that only touches the range does not.
bool hasClipOverlapping(const TimelineModel& model, const Uuid& trackID, const Rational& at, const Rational& end) {
    const auto clips = model.clipsOnTrack(trackID);
    return std::any_of(clips.begin(), clips.end(),
                       [&](const auto& clip) { return clip->startTime() < end && at < clip->endTime(); });
}

}  // namespace

EditOutcomeWith<Uuid> TimelineModel::requestAppendAtEnd(const Uuid& sourceAssetID, const Uuid& trackID,
                                                        const Rational& sourceIn, const Rational& sourceOut) {
    assertOnMainExecutor();
    if (!isNonEmptySourceRange(sourceIn, sourceOut))
        return RefusalReasons::emptySourceRange(*this, sourceIn, sourceOut);
    // The latest end, not the end of the clip that starts last: an earlier clip may reach further.
    Rational end = Rational::zero();
    for (const auto& clip : clipsOnTrack(trackID)) {
        const Rational clipEnd = clip->endTime();
        if (end < clipEnd) end = clipEnd;
    }
    return requestAddClip(sourceAssetID, trackID, end, sourceIn, sourceOut);
}

EditOutcomeWith<Uuid> TimelineModel::requestPlaceOnTop(const Uuid& sourceAssetID, const Rational& at,
                                                       const Rational& sourceIn, const Rational& sourceOut) {
    assertOnMainExecutor();
    if (!isNonEmptySourceRange(sourceIn, sourceOut))
        return RefusalReasons::emptySourceRange(*this, sourceIn, sourceOut);
    const Rational end = at + (sourceOut - sourceIn);
    if (!allValid(at, end)) return RefusalReasons::timeOutOfRange();
    if (auto outcome = refusesClipEnd(end); !outcome) return outcome;

    const TimelineUndoManager::CommandScope command(undoManager_);
    for (const auto& track : videoTracks_) {
        if (!hasClipOverlapping(*this, track->id(), at, end))
            return requestAddClip(sourceAssetID, track->id(), at, sourceIn, sourceOut);
    }
    const auto newTrack =
        requestTrackInsert(static_cast<std::int64_t>(videoTracks_.size()), CoreMediaPlus::TrackType::video);
    if (!newTrack) return newTrack.outcome();
    return requestAddClip(sourceAssetID, *newTrack, at, sourceIn, sourceOut);
}

EditOutcomeWith<Uuid> TimelineModel::requestFitToFill(const Uuid& sourceAssetID, const Uuid& trackID,
                                                      const Rational& at, const Rational& sourceIn,
                                                      const Rational& sourceOut, const Rational& fillDuration) {
    assertOnMainExecutor();
    if (!fillDuration.isValid()) return RefusalReasons::timeOutOfRange();
    if (!(Rational::zero() < fillDuration))
        return EditOutcome::notPossible("The length to fill must be above zero, not " + timecodeOf(fillDuration));
    if (!isNonEmptySourceRange(sourceIn, sourceOut))
        return RefusalReasons::emptySourceRange(*this, sourceIn, sourceOut);
    const Rational sourceLength = sourceOut - sourceIn;
    // The length is set exactly; only the speed shown for it is a double.
    const Rational filledOut = sourceIn + fillDuration;
    const double speed = sourceLength.seconds() / fillDuration.seconds();
    if (!allValid(at, sourceLength, filledOut) || !std::isfinite(speed) || !(speed > 0.0))
        return RefusalReasons::timeOutOfRange();
    // The clip is added at its source length first: the limit must hold for the length it is given after.
    const Rational end = at + fillDuration;
    if (!end.isValid()) return RefusalReasons::timeOutOfRange();
    if (auto outcome = refusesClipEnd(end); !outcome) return outcome;

    const TimelineUndoManager::CommandScope command(undoManager_);
    auto clipID = requestAddClip(sourceAssetID, trackID, at, sourceIn, sourceOut);
    if (!clipID) return clipID;
    commitSpeedChange(*this, *clipID, speed, filledOut);
    return clipID;
}

EditOutcomeWith<Uuid> TimelineModel::requestReplaceEdit(const Uuid& sourceAssetID, const Uuid& trackID,
                                                        const Rational& sourcePlayheadTime,
                                                        const Rational& timelinePlayheadTime) {
    assertOnMainExecutor();
    // Tested here because the add comes after the delete has been recorded.
    if (!findMediaTrack(trackID)) return RefusalReasons::trackNotFound(trackID);
    const auto old = clipAt(timelinePlayheadTime, trackID);
    if (!old)
        return EditOutcome::notPossible("No clip of " + trackLabel(trackID) + " lies under the playhead at " +
                                        timecodeOf(timelinePlayheadTime));
    const Rational start = old->startTime();
    const Rational newIn = sourcePlayheadTime - (timelinePlayheadTime - start);
    const Rational newOut = newIn + old->duration();
    if (!allValid(newIn, newOut)) return RefusalReasons::timeOutOfRange();

    const TimelineUndoManager::CommandScope command(undoManager_);
    requestClipDelete(old->id());
    return requestAddClip(sourceAssetID, trackID, start, newIn, newOut);
}

}  // namespace TimelineKit
