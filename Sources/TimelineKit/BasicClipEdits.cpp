// The basic clip edits (add, delete, split, move, trim) and the primitives their steps are made of.
// None of them moves another clip. One track, before and after (letters are clips, | an edit time):
//
//   add N at t        [ A ][ B ]            ->  [ A ][ B ]  [N]      (laid over whatever lies at t)
//   delete B          [ A ][ B ][ C ]       ->  [ A ]     [ C ]      (a gap)
//   split B at |      [ A ][  B|  ][ C ]    ->  [ A ][ B][B'][ C ]   (B' a new id, playing on from |)
//   move B to t       [ A ][ B ][ C ]       ->  [ A ]     [ C ] [ B ] (any track, overlaps allowed)
//   trim B's tail     [ A ][ B   ][ C ]     ->  [ A ][ B ]    [ C ]  (the head end stays)
//   trim B's head     [ A ][   B ][ C ]     ->  [ A ]   [ B ][ C ]   (the tail end stays, sourceIn follows)

#include "TimelineKit/ClipCutting.h"
#include "TimelineKit/EditSteps.h"
#include "TimelineKit/MainThread.h"
#include "TimelineKit/RefusalReasons.h"
#include "TimelineKit/TimelineModel.h"
#include "TimelineKit/TrimRules.h"

#include <algorithm>

namespace TimelineKit {
namespace {

using CoreMediaPlus::TrimEdge;

struct Timing {
    Rational start, sourceIn, sourceOut;
};

/// The clip's start and source range after moving `edge` to `to`.
Timing resized(const ClipModel& clip, TrimEdge edge, const Rational& to) {
    if (edge == TrimEdge::trailing)
        return {clip.startTime(), clip.sourceIn(), clip.sourceIn() + (to - clip.startTime())};
    return {to, clip.sourceIn() + (to - clip.startTime()), clip.sourceOut()};
}

}  // namespace

// Primitives.

bool TimelineModel::performClipRemove(const Uuid& clipID) { return takeClip(clipID) != nullptr; }

bool TimelineModel::performClipRestore(const ClipModel::Snapshot& snapshot, const Uuid& trackID) {
    storeClip(ClipModel::create(snapshot, trackID));
    return true;
}

bool TimelineModel::performClipSplit(const Uuid& clipID, const Uuid& newClipID, const Rational& at) {
    const auto left = clip(clipID);
    if (!left) return false;
    const auto cut = cutClip(*left, at, newClipID);
    if (!cut) return false;
    auto right = ClipModel::create(cut->rightPart, left->trackID());
    left->setSourceOut(cut->leftSourceOut);
    storeClip(std::move(right));
    return true;
}

bool TimelineModel::performClipUnsplit(const Uuid& originalID, const Uuid& splitID) {
    const auto left = clip(originalID);
    const auto right = clip(splitID);
    if (!left || !right) return false;
    // The left part takes back the right part's timeline length; at a speed other than 1 the right part's
    // own sourceOut lies elsewhere (see ClipCutting.h).
    const Rational joinedOut = left->sourceOut() + right->duration();
    if (!joinedOut.isValid()) return false;
    left->setSourceOut(joinedOut);
    takeClip(splitID);
    return true;
}

bool TimelineModel::performClipResize(const Uuid& clipID, CoreMediaPlus::TrimEdge edge, const Rational& to) {
    const auto target = clip(clipID);
    if (!target) return false;
    const Timing timing = resized(*target, edge, to);
    if (!allValid(timing.start, timing.sourceIn, timing.sourceOut)) return false;
    return performClipRestoreTrim(clipID, timing.start, timing.sourceIn, timing.sourceOut);
}

bool TimelineModel::performClipRestoreTrim(const Uuid& clipID, const Rational& startTime, const Rational& sourceIn,
                                           const Rational& sourceOut) {
    const auto target = clip(clipID);
    if (!target) return false;
    target->setStartTime(startTime);
    target->setSourceIn(sourceIn);
    target->setSourceOut(sourceOut);
    return true;
}

bool TimelineModel::performClipMove(const Uuid& clipID, const Uuid& toTrack, const Rational& at) {
    const auto target = clip(clipID);
    if (!target) return false;
    target->setTrackID(toTrack);
    target->setStartTime(at);
    return true;
}

// Requests.

EditOutcomeWith<Uuid> TimelineModel::requestAddClip(const Uuid& sourceAssetID, const Uuid& trackID, const Rational& at,
                                                    const Rational& sourceIn, const Rational& sourceOut) {
    assertOnMainExecutor();
    if (!findMediaTrack(trackID)) return RefusalReasons::trackNotFound(trackID);
    const Uuid clipID = Uuid::random();
    const ClipModel::Snapshot added{
        .id = clipID, .sourceAssetID = sourceAssetID, .startTime = at, .sourceIn = sourceIn, .sourceOut = sourceOut};

    StepPair steps;
    steps.add(EditSteps::restore(weak_from_this(), added, trackID), EditSteps::remove(weak_from_this(), clipID));
    if (auto outcome = commitEdit(std::move(steps.redo), std::move(steps.undo), "Add Clip"); !outcome) return outcome;
    recalculateDuration();
    events_.send({TimelineEvent::ClipAdded{clipID, trackID}});
    return clipID;
}

EditOutcome TimelineModel::requestClipDelete(const Uuid& clipID) {
    assertOnMainExecutor();
    const auto target = clip(clipID);
    if (!target) return RefusalReasons::clipNotFound(clipID);
    const Uuid trackID = target->trackID();

    StepPair steps;
    steps.add(EditSteps::remove(weak_from_this(), clipID),
              EditSteps::restore(weak_from_this(), target->snapshot(), trackID));
    if (auto outcome = commitEdit(std::move(steps.redo), std::move(steps.undo), "Delete Clip"); !outcome)
        return outcome;
    recalculateDuration();
    events_.send({TimelineEvent::ClipRemoved{clipID, trackID}});
    return {};
}

EditOutcome TimelineModel::requestClipSplit(const Uuid& clipID, const Rational& at) {
    assertOnMainExecutor();
    const auto target = clip(clipID);
    if (!target) return RefusalReasons::clipNotFound(clipID);
    if (!(target->startTime() < at && at < target->endTime()))
        return RefusalReasons::cutOutsideClip(*this, *target, at);
    const SplitTarget split{clipID, Uuid::random()};

    StepPair steps;
    steps.add(EditSteps::split(weak_from_this(), split, at), EditSteps::unsplit(weak_from_this(), split));
    addCutFollowUp(*this, *target, split.splitID, at, steps);
    if (auto outcome = commitEdit(std::move(steps.redo), std::move(steps.undo), "Split Clip"); !outcome) return outcome;
    events_.send({TimelineEvent::ClipSplit{clipID, split.splitID, at}});
    return {};
}

EditOutcome TimelineModel::requestClipMove(const Uuid& clipID, const Uuid& toTrackID, const Rational& at) {
    assertOnMainExecutor();
    const auto target = clip(clipID);
    if (!target) return RefusalReasons::clipNotFound(clipID);
    if (!findMediaTrack(toTrackID)) return RefusalReasons::trackNotFound(toTrackID);
    const Uuid fromTrack = target->trackID();
    const Rational fromStart = target->startTime();

    const auto weak = weak_from_this();
    StepPair steps;
    steps.add(
        modelStep(weak, [=](TimelineModel& model) { return model.performClipMove(clipID, toTrackID, at); }),
        modelStep(weak, [=](TimelineModel& model) { return model.performClipMove(clipID, fromTrack, fromStart); }));
    if (auto outcome = commitEdit(std::move(steps.redo), std::move(steps.undo), "Move Clip"); !outcome) return outcome;
    recalculateDuration();
    events_.send({TimelineEvent::ClipMoved{clipID, toTrackID, at}});
    return {};
}

EditOutcome TimelineModel::requestClipResize(const Uuid& clipID, CoreMediaPlus::TrimEdge edge, const Rational& to) {
    assertOnMainExecutor();
    const auto target = clip(clipID);
    if (!target) return RefusalReasons::clipNotFound(clipID);
    const Timing after = resized(*target, edge, to);
    if (!after.start.isValid()) return RefusalReasons::timeOutOfRange();
    if (!isPlayableSourceRange(after.sourceIn, after.sourceOut)) return trimRefusal(after.sourceIn, after.sourceOut);

    const auto weak = weak_from_this();
    StepPair steps;
    steps.add(EditSteps::setTiming(weak, clipID, after.start, after.sourceIn, after.sourceOut),
              EditSteps::setTiming(weak, clipID, target->startTime(), target->sourceIn(), target->sourceOut()));
    if (auto outcome = commitEdit(std::move(steps.redo), std::move(steps.undo), "Trim Clip"); !outcome) return outcome;
    recalculateDuration();
    events_.send({TimelineEvent::ClipResized{clipID}});
    return {};
}

}  // namespace TimelineKit
