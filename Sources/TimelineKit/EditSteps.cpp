#include "TimelineKit/EditSteps.h"

namespace TimelineKit::EditSteps {

UndoOperation shift(Timeline timeline, Captures captures, Rational offset) {
    return modelStep(timeline, [captures = std::move(captures), offset](TimelineModel& model) {
        model.shiftCapturedClips(*captures, offset);
        return true;
    });
}

UndoOperation movePart(Timeline timeline, Uuid clipID, Rational offset) {
    return modelStep(timeline, [clipID, offset](TimelineModel& model) {
        if (const auto clip = model.clip(clipID)) clip->setStartTime(clip->startTime() + offset);
        return true;
    });
}

UndoOperation remove(Timeline timeline, Uuid clipID) {
    return modelStep(timeline, [clipID](TimelineModel& model) { return model.performClipRemove(clipID); });
}

UndoOperation restore(Timeline timeline, ClipModel::Snapshot snapshot, Uuid trackID) {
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
    return modelStep(timeline, [target, at](TimelineModel& model) {
        return model.performClipSplit(target.clipID, target.splitID, at);
    });
}

UndoOperation unsplit(Timeline timeline, SplitTarget target) {
    return modelStep(
        timeline, [target](TimelineModel& model) { return model.performClipUnsplit(target.clipID, target.splitID); });
}

}  // namespace TimelineKit::EditSteps
