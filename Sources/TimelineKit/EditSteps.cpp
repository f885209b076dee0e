/*
 * Wraps single model changes as operations that run later. Each builder stores its arguments in a
 * lambda, and modelStep or clipStep supplies the model or clip when the step runs; the lambda's
 * result says whether the step succeeded.
 */
#include "TimelineKit/EditSteps.h"

namespace TimelineKit::EditSteps {

UndoOperation ripple(Timeline timeline, std::shared_ptr<TrackRipple> ripple) {
    return modelStep(timeline, [ripple = std::move(ripple)](TimelineModel& model) {
        model.rippleTrack(*ripple);
        return true;
    });
}

UndoOperation unripple(Timeline timeline, std::shared_ptr<TrackRipple> ripple) {
    return modelStep(timeline, [ripple = std::move(ripple)](TimelineModel& model) {
        model.unrippleTrack(*ripple);
        return true;
    });
}

void addRipples(const Timeline& timeline, const TrackIDSet& tracks, const Rational& from, const Rational& offset,
                StepPair& steps) {
    for (const auto& trackID : tracks) {
        // Both steps share one record because the redo notes in it what it moved and the undo
        // reads that back. With separate copies the undo's notes would stay empty.
        auto shared = std::make_shared<TrackRipple>(TrackRipple{trackID, from, offset, std::nullopt, {}});
        steps.add(ripple(timeline, shared), unripple(timeline, shared));
    }
}

UndoOperation remove(Timeline timeline, Uuid clipID) {
    return modelStep(timeline, [clipID](TimelineModel& model) { return model.performClipRemove(clipID); });
}

UndoOperation restore(Timeline timeline, ClipModel::Snapshot snapshot, Uuid trackID) {
    // The lambda is not mutable, so its snapshot stays unchanged and each run restores the same
    // values.
    return modelStep(timeline, [snapshot = std::move(snapshot), trackID](TimelineModel& model) {
        return model.performClipRestore(snapshot, trackID);
    });
}

UndoOperation setTiming(Timeline timeline, Uuid clipID, Rational start, Rational sourceIn, Rational sourceOut) {
    return modelStep(timeline, [=](TimelineModel& model) {
        return model.performClipRestoreTrim(clipID, start, sourceIn, sourceOut);
    });
}

UndoOperation setSourceOut(Timeline timeline, Uuid clipID, Rational sourceOut) {
    return clipStep(timeline, clipID, [sourceOut](ClipModel& clip) {
        clip.setSourceOut(sourceOut);
        return true;
    });
}

UndoOperation split(Timeline timeline, SplitTarget target, Rational at) {
    // The right part's id is fixed in the target, so a repeated split reuses it and later steps
    // naming that clip still find it.
    return modelStep(timeline, [target, at](TimelineModel& model) {
        return model.performClipSplit(target.clipID, target.splitID, at);
    });
}

UndoOperation unsplit(Timeline timeline, SplitTarget target) {
    return modelStep(
        timeline, [target](TimelineModel& model) { return model.performClipUnsplit(target.clipID, target.splitID); });
}

}  // namespace TimelineKit::EditSteps
