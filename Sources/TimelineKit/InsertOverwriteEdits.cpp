// The insert, overwrite and ripple overwrite edits and the captures they take before changing anything.
// The target track, before and after, N the new clip and | the edit time:
//
//   insert at |            [ A ][  B|  ][ C ]     ->  [ A ][ B][  N  ][B'][ C ]
//                          (B is cut at |; what lies from | on, on the target and sync-locked tracks, moves right
//                           by N's length; a sync-locked track gets a gap where N lies)
//   overwrite at |         [ A ][  B|  ][  C  ]   ->  [ A ][ B][  N  ][C ]
//                          (whatever lies under N is removed, trimmed or cut; nothing moves)
//   ripple overwrite at |  [ A ][  B|  ][ C ]     ->  [ A ][   N   ][ C ]
//                          (N replaces the whole clip under |, from its start; what follows moves by the
//                           difference in length)

#include "TimelineKit/ClipCutting.h"
#include "TimelineKit/EditSteps.h"
#include "TimelineKit/MainThread.h"
#include "TimelineKit/RangeClearing.h"
#include "TimelineKit/RefusalReasons.h"
#include "TimelineKit/TimelineModel.h"

#include <algorithm>

namespace TimelineKit {
namespace {

TrackIDSet withTrack(TrackIDSet tracks, const Uuid& trackID) {
    tracks.insert(trackID);
    return tracks;
}

/// Why new material of [sourceIn, sourceOut) cannot be laid at `at`: an empty source range, or an invalid time.
EditOutcome placementRefusal(const TimelineModel& model, const Rational& at, const Rational& sourceIn,
                             const Rational& sourceOut) {
    const Rational length = sourceOut - sourceIn;
    if (!length.isValid()) return RefusalReasons::timeOutOfRange();
    if (length <= Rational::zero()) return RefusalReasons::emptySourceRange(model, sourceIn, sourceOut);
    if (!at.isValid()) return RefusalReasons::timeOutOfRange();
    return {};
}

}  // namespace

std::vector<ShiftCapture> TimelineModel::captureClipsToShift(const Rational& rightOf,
                                                             const TrackIDSet& onTracks) const {
    std::vector<ShiftCapture> captures;
    for (const auto& trackID : onTracks) {
        // Clips come by start with the invalid starts last; those compare ≥ anything and go along.
        clipIndex_.forEachClipFrom(trackID, rightOf, [&captures](const auto& clip) {
            captures.push_back({clip->id(), clip});
        });
    }
    return captures;
}

std::vector<SplitTarget> TimelineModel::captureSplitTargets(const Rational& at, const TrackIDSet& onTracks) const {
    std::vector<SplitTarget> targets;
    for (const auto& trackID : onTracks) {
        const auto across = clipAt(at, trackID);
        if (across && across->startTime() < at && at < across->endTime())
            targets.push_back({across->id(), Uuid::random()});
    }
    return targets;
}

std::optional<std::vector<OverwriteRemoval>> TimelineModel::captureOverwriteRemovals(const CoreMediaPlus::TimeRange& in,
                                                                                     const Uuid& onTrack) const {
    const Rational r0 = in.start();
    const Rational r1 = in.end();
    std::vector<OverwriteRemoval> removals;
    if (!r0.isValid() || !r1.isValid()) return removals;
    for (const auto& clip : clipsOnTrack(onTrack)) {
        const Rational s = clip->startTime();
        const Rational e = clip->endTime();
        if (!s.isValid() || !e.isValid()) continue;
        if (r1 <= s) break;  // by start: nothing further lies under the range
        if (s < r0) {
            if (e <= r0) continue;
            const Rational leftOut = clip->sourceIn() + (r0 - s);
            if (e <= r1) {
                removals.push_back({OverwriteRemoval::TrimTrailing{clip->id(), clip->sourceOut(), leftOut}});
                continue;
            }
            const auto cut = cutClip(*clip, r1, Uuid::random());
            if (!cut || !leftOut.isValid()) return std::nullopt;
            removals.push_back({OverwriteRemoval::SplitMiddle{clip->id(), clip->snapshot(), clip->trackID(), leftOut,
                                                              cut->rightPart}});
        } else if (e <= r1) {
            removals.push_back({OverwriteRemoval::FullRemoval{clip->snapshot(), onTrack}});
        } else {
            // The head goes; the rest keeps playing what it played (cut at r1, keep the right part).
            const auto cut = cutClip(*clip, r1, clip->id());
            if (!cut) return std::nullopt;
            const auto& rest = cut->rightPart;
            removals.push_back({OverwriteRemoval::TrimLeading{clip->id(), s, clip->sourceIn(), clip->sourceOut(),
                                                              rest.startTime, rest.sourceIn, rest.sourceOut}});
        }
    }
    return removals;
}

EditOutcomeWith<Uuid> TimelineModel::requestInsertEdit(const Uuid& sourceAssetID, const Uuid& trackID,
                                                       const Rational& at, const Rational& sourceIn,
                                                       const Rational& sourceOut,
                                                       const TrackIDSet& syncLockedTrackIDs) {
    assertOnMainExecutor();
    const Rational length = sourceOut - sourceIn;
    if (auto refusal = placementRefusal(*this, at, sourceIn, sourceOut); !refusal) return refusal;
    const Uuid clipID = Uuid::random();
    const ClipModel::Snapshot inserted{
        .id = clipID, .sourceAssetID = sourceAssetID, .startTime = at, .sourceIn = sourceIn, .sourceOut = sourceOut};
    const TrackIDSet tracks = withTrack(syncLockedTrackIDs, trackID);
    const auto targets = captureSplitTargets(at, tracks);

    using namespace EditSteps;
    const auto weak = weak_from_this();
    StepPair steps;
    for (const auto& target : targets) {
        steps.add(split(weak, target, at), unsplit(weak, target));
        addCutFollowUp(*this, *clip(target.clipID), target.splitID, at, steps);
    }
    // Everything from the edit time on moves, the right parts of the cuts with it.
    addRipples(weak, tracks, at, length, steps);
    steps.add(restore(weak, inserted, trackID), remove(weak, clipID));
    if (auto outcome = commitEdit(std::move(steps.redo), std::move(steps.undo), "Insert Edit"); !outcome)
        return outcome;
    recalculateDuration();
    events_.send({TimelineEvent::ClipAdded{clipID, trackID}});
    return clipID;
}

EditOutcomeWith<Uuid> TimelineModel::requestOverwriteEdit(const Uuid& sourceAssetID, const Uuid& trackID,
                                                          const Rational& at, const Rational& sourceIn,
                                                          const Rational& sourceOut) {
    assertOnMainExecutor();
    const Rational length = sourceOut - sourceIn;
    if (auto refusal = placementRefusal(*this, at, sourceIn, sourceOut); !refusal) return refusal;
    const auto removals = captureOverwriteRemovals(CoreMediaPlus::TimeRange(at, length), trackID);
    if (!removals) return RefusalReasons::timeOutOfRange();
    const Uuid clipID = Uuid::random();

    const auto weak = weak_from_this();
    StepPair steps;
    addRemovalSteps(weak, *removals, Rational::zero(), steps);
    steps.add(EditSteps::restore(weak,
                                 {.id = clipID,
                                  .sourceAssetID = sourceAssetID,
                                  .startTime = at,
                                  .sourceIn = sourceIn,
                                  .sourceOut = sourceOut},
                                 trackID),
              EditSteps::remove(weak, clipID));
    if (auto outcome = commitEdit(std::move(steps.redo), std::move(steps.undo), "Overwrite Edit"); !outcome)
        return outcome;
    recalculateDuration();
    events_.send({TimelineEvent::ClipAdded{clipID, trackID}});
    return clipID;
}

EditOutcomeWith<Uuid> TimelineModel::requestRippleOverwrite(const Uuid& sourceAssetID, const Uuid& trackID,
                                                            const Rational& at, const Rational& sourceIn,
                                                            const Rational& sourceOut,
                                                            const TrackIDSet& syncLockedTrackIDs) {
    assertOnMainExecutor();
    const Rational newLength = sourceOut - sourceIn;
    if (auto refusal = placementRefusal(*this, at, sourceIn, sourceOut); !refusal) return refusal;
    const auto old = clipAt(at, trackID);
    if (!old) return requestOverwriteEdit(sourceAssetID, trackID, at, sourceIn, sourceOut);
    const Rational oldEnd = old->endTime();
    const Rational delta = newLength - old->duration();
    if (!delta.isValid()) return RefusalReasons::timeOutOfRange();
    const Uuid clipID = Uuid::random();
    const TrackIDSet tracks = withTrack(syncLockedTrackIDs, trackID);

    using namespace EditSteps;
    const auto weak = weak_from_this();
    StepPair steps;
    steps.add(remove(weak, old->id()), restore(weak, old->snapshot(), old->trackID()));
    steps.add(restore(weak,
                      {.id = clipID,
                       .sourceAssetID = sourceAssetID,
                       .startTime = old->startTime(),
                       .sourceIn = sourceIn,
                       .sourceOut = sourceOut},
                      trackID),
              remove(weak, clipID));
    if (delta < Rational::zero()) {
        // Pulling the later clips left closes [oldEnd + delta, oldEnd): cut it out of the other tracks first.
        for (const auto& syncLocked : syncLockedTrackIDs) {
            if (syncLocked != trackID && !addSpanClosingSteps(*this, syncLocked, oldEnd + delta, oldEnd, steps))
                return RefusalReasons::timeOutOfRange();
        }
    }
    if (delta != Rational::zero()) addRipples(weak, tracks, oldEnd, delta, steps);
    if (auto outcome = commitEdit(std::move(steps.redo), std::move(steps.undo), "Ripple Overwrite"); !outcome)
        return outcome;
    recalculateDuration();
    events_.send({TimelineEvent::ClipAdded{clipID, trackID}});
    return clipID;
}

}  // namespace TimelineKit
