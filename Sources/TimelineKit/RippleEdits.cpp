// Lift, ripple delete and ripple trim: taking material out or changing a clip's length, with the later
// clips of its track and of the sync-locked tracks following the clip's end. One track, before and after:
//
//   lift B                 [ A ][ B ][ C ][ D ]   ->  [ A ]     [ C ][ D ]   (a gap, nothing moves)
//   ripple delete B        [ A ][ B ][ C ][ D ]   ->  [ A ][ C ][ D ]        (the gap closes)
//   ripple trim B's tail   [ A ][ B   ][ C ]      ->  [ A ][ B ][ C ]        (what follows moves with B's end)
//   ripple trim B's head   [ A ][   B ][ C ]      ->  [ A ][ B ][ C ]        (B keeps its start; sourceIn advances)
//
// A sync-locked track follows the same end: when it moves left, the span it closes is cut out of that track
// first, so nothing lands on what stays.

#include "TimelineKit/EditSteps.h"
#include "TimelineKit/MainThread.h"
#include "TimelineKit/RangeClearing.h"
#include "TimelineKit/RefusalReasons.h"
#include "TimelineKit/TimelineModel.h"
#include "TimelineKit/TrimRules.h"

namespace TimelineKit {
namespace {

/// Adds the ripple that follows a clip's end moving by `offset`: on each sync-locked track other than the
/// clip's own, a closing span [end + offset, end) is cut out first (so nothing lands on what stays); then
/// every clip of the tracks from the old end on moves by `offset`. False when a cut cannot be formed.
bool addRippleSteps(TimelineModel& model, const Uuid& ownTrack, const Rational& oldEnd, const Rational& offset,
                    const TrackIDSet& syncLockedTrackIDs, StepPair& steps) {
    TrackIDSet tracks = syncLockedTrackIDs;
    tracks.insert(ownTrack);
    if (offset < Rational::zero()) {
        for (const auto& trackID : syncLockedTrackIDs) {
            if (trackID != ownTrack && !addSpanClosingSteps(model, trackID, oldEnd + offset, oldEnd, steps))
                return false;
        }
    }
    EditSteps::addRipples(model.weak_from_this(), tracks, oldEnd, offset, steps);
    return true;
}

}  // namespace

EditOutcome TimelineModel::requestLift(const Uuid& clipID) { return requestClipDelete(clipID); }

EditOutcome TimelineModel::requestRippleDelete(const Uuid& clipID, const TrackIDSet& syncLockedTrackIDs) {
    assertOnMainExecutor();
    const auto target = clip(clipID);
    if (!target) return RefusalReasons::clipNotFound(clipID);
    const Uuid trackID = target->trackID();
    const Rational length = target->duration();
    const Rational end = target->endTime();
    if (!end.isValid()) return RefusalReasons::timeOutOfRange();

    const auto weak = weak_from_this();
    StepPair steps;
    steps.add(EditSteps::remove(weak, clipID), EditSteps::restore(weak, target->snapshot(), trackID));
    if (!addRippleSteps(*this, trackID, end, Rational::zero() - length, syncLockedTrackIDs, steps))
        return RefusalReasons::timeOutOfRange();
    if (auto outcome = commitEdit(std::move(steps.redo), std::move(steps.undo), "Ripple Delete"); !outcome)
        return outcome;
    recalculateDuration();
    events_.send({TimelineEvent::ClipRemoved{clipID, trackID}});
    return {};
}

EditOutcome TimelineModel::requestRippleTrim(const Uuid& clipID, CoreMediaPlus::TrimEdge edge, const Rational& to,
                                             const TrackIDSet& syncLockedTrackIDs) {
    assertOnMainExecutor();
    const auto target = clip(clipID);
    if (!target) return RefusalReasons::clipNotFound(clipID);
    const Rational start = target->startTime();
    const Rational in = target->sourceIn();
    const Rational out = target->sourceOut();
    const Rational end = target->endTime();

    // Either edge keeps the clip's start; what moves is its end, by `endOffset`.
    Rational newIn = in, newOut = out, endOffset;
    if (edge == CoreMediaPlus::TrimEdge::trailing) {
        newOut = in + (to - start);
        endOffset = to - end;
    } else {
        const Rational advance = to - start;
        newIn = in + advance;
        endOffset = Rational::zero() - advance;
    }
    if (!end.isValid() || !endOffset.isValid()) return RefusalReasons::timeOutOfRange();
    if (!isPlayableSourceRange(newIn, newOut)) return trimRefusal(newIn, newOut);

    const auto weak = weak_from_this();
    StepPair steps;
    steps.add(EditSteps::setTiming(weak, clipID, start, newIn, newOut),
              EditSteps::setTiming(weak, clipID, start, in, out));
    if (!addRippleSteps(*this, target->trackID(), end, endOffset, syncLockedTrackIDs, steps))
        return RefusalReasons::timeOutOfRange();
    if (auto outcome = commitEdit(std::move(steps.redo), std::move(steps.undo), "Ripple Trim"); !outcome)
        return outcome;
    recalculateDuration();
    events_.send({TimelineEvent::ClipResized{clipID}});
    return {};
}

}  // namespace TimelineKit
