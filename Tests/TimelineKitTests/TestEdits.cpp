/*
 * Builds small undoable edits for tests. The step factories return operations that give false when
 * the timeline or clip is gone, and requestMoveStart commits a pair of them as one move. Steps
 * hold the timeline weakly, so its own undo history does not keep it alive, and the steps that
 * change or remove a clip look it up by id when they run.
 */
#include "TestEdits.h"

namespace TimelineKitTesting {

using namespace TimelineKit;

std::shared_ptr<ClipModel> addTestClip(TimelineModel& timeline, const Uuid& trackID, Rational start, Rational length) {
    auto clip = ClipModel::create(Uuid::random(), Uuid::random(), trackID, start, Rational::zero(), length);
    timeline.storeClip(clip);
    return clip;
}

UndoOperation setStartStep(const std::shared_ptr<TimelineModel>& timeline, Uuid clipID, Rational start) {
    return [weak = std::weak_ptr(timeline), clipID, start] {
        const auto model = weak.lock();
        const auto clip = model ? model->clip(clipID) : nullptr;
        if (!clip) return false;
        clip->setStartTime(start);
        return true;
    };
}

UndoOperation removeStep(const std::shared_ptr<TimelineModel>& timeline, Uuid clipID) {
    return [weak = std::weak_ptr(timeline), clipID] {
        const auto model = weak.lock();
        return model && model->takeClip(clipID) != nullptr;
    };
}

// Each run creates a new clip object from the saved snapshot, so pointers to the removed clip do
// not refer to the restored one.
UndoOperation restoreStep(const std::shared_ptr<TimelineModel>& timeline, ClipModel::Snapshot snapshot, Uuid trackID) {
    return [weak = std::weak_ptr(timeline), snapshot, trackID] {
        const auto model = weak.lock();
        if (!model) return false;
        model->storeClip(ClipModel::create(snapshot, trackID));
        return true;
    };
}

bool requestMoveStart(const std::shared_ptr<TimelineModel>& timeline, Uuid clipID, Rational start) {
    const auto clip = timeline->clip(clipID);
    if (!clip) return false;
    OperationChain redo, undo;
    appendOperation(redo, setStartStep(timeline, clipID, start));
    // The old start is read here, before the commit moves the clip.
    prependOperation(undo, setStartStep(timeline, clipID, clip->startTime()));
    // A refused commit returns before the duration is recalculated or an event is sent.
    if (!timeline->commitEdit(std::move(redo), std::move(undo), "Move Clip")) return false;
    timeline->recalculateDuration();
    timeline->events().send({TimelineEvent::ClipMoved{clipID, clip->trackID(), start}});
    return true;
}

}  // namespace TimelineKitTesting
