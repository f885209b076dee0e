#pragma once
// The step kinds the clip and track edits build their undo and redo chains from, each holding the
// timeline weakly (see ModelStep.h), and `StepPair`, which grows the two chains side by side.
//
// A step that needs a clip fails, changing nothing, when the clip is gone; the shift and move-part steps
// instead skip clips that are gone, since a ripple moves whatever of its captures still exists.

#include "TimelineKit/ModelStep.h"
#include "TimelineKit/TimelineModel.h"

#include <memory>
#include <vector>

namespace TimelineKit {

/// A redo chain and an undo chain grown pairwise: each step goes to the end of `redo` and its inverse to
/// the front of `undo`, so either chain can be rolled back through the other (OperationChain.h).
struct StepPair {
    OperationChain redo;
    OperationChain undo;

    void add(UndoOperation doStep, UndoOperation undoStep) {
        appendOperation(redo, std::move(doStep));
        prependOperation(undo, std::move(undoStep));
    }
};

/// Adds the timeline's cut follow-up for cutting `clip` at `at` into a right part `rightPartID`, if any.
inline void addCutFollowUp(const TimelineModel& timeline, const ClipModel& clip, const Uuid& rightPartID,
                           const Rational& at, StepPair& steps) {
    if (!timeline.cutFollower()) return;
    if (auto followUp = timeline.cutFollower()(clip, rightPartID, at))
        steps.add(std::move(followUp->redo), std::move(followUp->undo));
}

namespace EditSteps {

using Timeline = std::weak_ptr<TimelineModel>;

/// `rippleTrack` and `unrippleTrack` of the one ripple they share; fail only when the timeline is gone.
UndoOperation ripple(Timeline timeline, std::shared_ptr<TrackRipple> ripple);
UndoOperation unripple(Timeline timeline, std::shared_ptr<TrackRipple> ripple);
/// The ripple of each track by `offset` from `from`, added to `steps`.
void addRipples(const Timeline& timeline, const TrackIDSet& tracks, const Rational& from, const Rational& offset,
                StepPair& steps);
/// `performClipRemove`: fails when the clip is not in the store.
UndoOperation remove(Timeline timeline, Uuid clipID);
/// `performClipRestore`: stores a new clip made from the values captured when the step was built. Every
/// step that adds a clip is one, never a step that keeps a clip object: a later edit may write that object
/// and a deletion undone puts another in its place, so a redo that stored it again would bring back
/// whatever became of it rather than the clip the edit made.
UndoOperation restore(Timeline timeline, ClipModel::Snapshot snapshot, Uuid trackID);
/// `performClipRestoreTrim`: sets start, sourceIn and sourceOut.
UndoOperation setTiming(Timeline timeline, Uuid clipID, Rational start, Rational sourceIn, Rational sourceOut);
UndoOperation setSourceOut(Timeline timeline, Uuid clipID, Rational sourceOut);
/// `performClipSplit` / `performClipUnsplit` of the target.
UndoOperation split(Timeline timeline, SplitTarget target, Rational at);
UndoOperation unsplit(Timeline timeline, SplitTarget target);

}  // namespace EditSteps
}  // namespace TimelineKit
