/*
 * Exercises the timeline as a store of clips with a derived duration and an undo history. Clips go
 * in and out by id, and the duration follows when it is recalculated. Edits are built as a redo
 * chain and an undo chain in opposite order and handed to commitEdit, which runs the redo chain
 * and records the pair if it succeeds. Most checks on undo capture the deep state before and after
 * and compare the two, so a chain that fails half-way must leave no trace in the clips.
 */
#include "TestEdits.h"
#include "TimelineStateCapture.h"

#include <gtest/gtest.h>

using namespace TimelineKit;
using namespace TimelineKitTesting;

TEST(TimelineModel, NewTimelineIsEmpty) {
    const auto timeline = TimelineModel::create();
    EXPECT_TRUE(timeline->videoTracks().empty());
    EXPECT_TRUE(timeline->audioTracks().empty());
    EXPECT_TRUE(timeline->subtitleTracks().empty());
    EXPECT_TRUE(timeline->allClips().empty());
    EXPECT_TRUE(timeline->compoundClips().empty());
    EXPECT_TRUE(timeline->multicamClips().empty());
    EXPECT_EQ(timeline->duration(), Rational(0, 1));
    EXPECT_TRUE(timeline->selection().isEmpty());
    EXPECT_FALSE(timeline->undoManager().canUndo());
    EXPECT_EQ(timeline->undoManager().maxUndoLevels(), 200);
    EXPECT_EQ(timeline->snapModel().snapThreshold(), Rational(1, 10));
    EXPECT_TRUE(timeline->snapModel().isEnabled());
    EXPECT_TRUE(timeline->markerManager().markers().empty());
    EXPECT_TRUE(timeline->groupsModel().groupIDs().empty());
}

TEST(TimelineModel, StoreReplacesByIdAndTakesOut) {
    const auto timeline = TimelineModel::create();
    const Uuid track = Uuid::random();
    const auto original = addTestClip(*timeline, track, Rational(0, 1), Rational(4, 1));
    // The snapshot brings the original's id with it, and just the track differs. Storing it
    // therefore replaces the entry instead of adding a second one.
    const auto replacement = ClipModel::create(original->snapshot(), Uuid::random());
    timeline->storeClip(replacement);
    EXPECT_EQ(timeline->allClips().size(), 1u);
    EXPECT_EQ(timeline->clip(original->id()), replacement);
    EXPECT_TRUE(timeline->clipsOnTrack(track).empty()) << "the replaced object left the index";
    // `original` still keeps the old object alive, so its setters work; the change must not reach
    // the track index through a leftover link.
    original->setStartTime(Rational(100, 1));  // an object no longer in the store does not disturb it
    EXPECT_EQ(timeline->clipsOnTrack(replacement->trackID()).front(), replacement);

    EXPECT_EQ(timeline->takeClip(original->id()), replacement);
    EXPECT_EQ(timeline->clip(original->id()), nullptr);
    EXPECT_EQ(timeline->takeClip(original->id()), nullptr);
}

TEST(TimelineModel, DurationIsTheLatestEndAndNeverNegative) {
    const auto timeline = TimelineModel::create();
    int announcements = 0;
    // Counts announcements of the duration alone, since the signal reports other properties too.
    auto c = timeline->changed().connect([&](TimelineModel::Property p) {
        if (p == TimelineModel::Property::duration) ++announcements;
    });
    timeline->recalculateDuration();
    // The duration was 0 and stays 0, and an unchanged value is not announced.
    EXPECT_EQ(announcements, 0);

    const auto early = addTestClip(*timeline, Uuid::random(), Rational(-10, 1), Rational(2, 1));
    timeline->recalculateDuration();
    EXPECT_EQ(timeline->duration(), Rational(0, 1)) << "an end before zero never lowers it below zero";
    // Covers [3/2, 5/2), which gives the expected 5/2. The one announcement is the step from 0 to
    // 5/2.
    addTestClip(*timeline, Uuid::random(), Rational(3, 2), Rational(1, 1));  // a track that does not exist counts
    timeline->recalculateDuration();
    timeline->recalculateDuration();
    EXPECT_EQ(timeline->duration(), Rational(5, 2));
    EXPECT_EQ(announcements, 1) << "the second call finds nothing to change";
}

// Taking a clip out does not prune the selection. Code that removes clips must clear the selected
// ids itself or cope with ids that no longer resolve.
TEST(TimelineModel, SelectionIsLeftAsTheCallerSetIt) {
    const auto timeline = TimelineModel::create();
    const auto clip = addTestClip(*timeline, Uuid::random(), Rational(0, 1), Rational(1, 1));
    timeline->setSelection({{clip->id()}, {}, std::nullopt});
    timeline->takeClip(clip->id());
    EXPECT_TRUE(timeline->selection().selectedClipIDs.contains(clip->id()));
}

TEST(TimelineModel, UndoAndRedoRestoreTheDeepStateAndTheDuration) {
    const auto timeline = TimelineModel::create();
    const Uuid track = Uuid::random();
    const auto clip = addTestClip(*timeline, track, Rational(0, 1), Rational(4, 1));
    // Moves the flag and the speed off their usual values, so a restore that rebuilt the clip from
    // defaults would show up in the comparison.
    clip->setEnabled(false);
    clip->setSpeed(2.0);
    timeline->recalculateDuration();
    const auto before = captureState(*timeline);

    OperationChain redo, undo;
    appendOperation(redo, removeStep(timeline, clip->id()));
    // The snapshot is taken here, while the clip is still in the store and before commitEdit runs
    // the removal, so it holds the state that undo has to bring back.
    prependOperation(undo, restoreStep(timeline, clip->snapshot(), track));
    ASSERT_TRUE(timeline->commitEdit(redo, undo, "Delete Clip"));
    // Called by hand after the commit, bringing the duration from 4 to 0. Nothing calls it after
    // the undo and redo below, yet the captures must match, so those recompute it themselves.
    timeline->recalculateDuration();
    const auto after = captureState(*timeline);
    EXPECT_FALSE(sameState(before, after));

    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_TRUE(sameState(before, captureState(*timeline))) << "the clip is back with its flags and speed";
    ASSERT_TRUE(timeline->undoManager().redo());
    EXPECT_TRUE(sameState(after, captureState(*timeline))) << "duration recomputed after redo";
}

TEST(TimelineModel, AFailingChainLeavesTheDeepStateAsBefore) {
    const auto timeline = TimelineModel::create();
    const Uuid track = Uuid::random();
    const auto a = addTestClip(*timeline, track, Rational(0, 1), Rational(2, 1));
    const auto b = addTestClip(*timeline, track, Rational(4, 1), Rational(2, 1));
    const auto c = addTestClip(*timeline, track, Rational(8, 1), Rational(2, 1));
    timeline->recalculateDuration();
    const auto start = captureState(*timeline);

    // An edit whose third step names a clip that is gone fails at once and is rolled back.
    OperationChain redo, undo;
    // Keeps the two chains in step: each edit goes to the end of redo and its inverse to the front
    // of undo, so undoing runs the inverses from the last edit back to the first.
    auto addStep = [&](UndoOperation step, UndoOperation inverse) {
        appendOperation(redo, std::move(step));
        prependOperation(undo, std::move(inverse));
    };
    addStep(setStartStep(timeline, a->id(), Rational(20, 1)), setStartStep(timeline, a->id(), Rational(0, 1)));
    addStep(removeStep(timeline, b->id()), restoreStep(timeline, b->snapshot(), track));
    // A random id matches no clip, so this step fails after `a` has moved to 20 and `b` has been
    // removed. It changes nothing itself, hence the inverse that just reports success.
    addStep(setStartStep(timeline, Uuid::random(), Rational(1, 1)), [] { return true; });
    EXPECT_FALSE(timeline->commitEdit(redo, undo, "Broken"));
    EXPECT_TRUE(sameState(start, captureState(*timeline)));
    // A failed commit leaves no entry behind, so there is nothing to undo.
    EXPECT_FALSE(timeline->undoManager().canUndo());

    // A recorded edit whose undo fails half-way (its clip was taken away behind its back) is rolled back.
    OperationChain redo2, undo2;
    appendOperation(redo2, setStartStep(timeline, c->id(), Rational(30, 1)));
    prependOperation(undo2, setStartStep(timeline, c->id(), Rational(8, 1)));
    appendOperation(redo2, setStartStep(timeline, a->id(), Rational(12, 1)));
    // Prepended last, so undo moves `a` back first and reaches `c` second. With `c` taken away,
    // the first step succeeds and the second fails, and `a` has to return from 0 to 12.
    prependOperation(undo2, setStartStep(timeline, a->id(), Rational(0, 1)));
    ASSERT_TRUE(timeline->commitEdit(redo2, undo2, "Move Two"));
    timeline->recalculateDuration();
    const auto takenAway = timeline->takeClip(c->id());
    ASSERT_NE(takenAway, nullptr);
    // Brings the duration up to date before the capture. The latest end drops from 32 (`c` at 30)
    // to 14 (`a` at 12), and a stale value would make the comparison fail for the wrong reason.
    timeline->recalculateDuration();
    const auto beforeUndo = captureState(*timeline);
    EXPECT_FALSE(timeline->undoManager().undo());
    EXPECT_TRUE(sameState(beforeUndo, captureState(*timeline)));
    EXPECT_FALSE(timeline->undoManager().canUndo()) << "the failed entry is dropped";
    EXPECT_FALSE(timeline->undoManager().canRedo());
}

// The timeline owns its undo manager, which keeps recorded steps. A step holding the timeline
// strongly would close a cycle, and the timeline would never be freed.
TEST(TimelineModel, StepsHoldTheTimelineWeakly) {
    auto timeline = TimelineModel::create();
    const auto clip = addTestClip(*timeline, Uuid::random(), Rational(0, 1), Rational(1, 1));
    const auto step = setStartStep(timeline, clip->id(), Rational(5, 1));
    std::weak_ptr<TimelineModel> watch = timeline;
    timeline.reset();
    EXPECT_TRUE(watch.expired());
    // The step outlives the timeline here and must report failure instead of touching it.
    EXPECT_FALSE(step());
}

TEST(TimelineModel, CompoundHoldsAFullNestedTimeline) {
    const auto timeline = TimelineModel::create();
    auto nested = TimelineModel::create();
    addTestClip(*nested, Uuid::random(), Rational(0, 1), Rational(3, 1));
    const auto compound = CompoundClipModel::create(Uuid::random(), "Compound Clip", nested);
    timeline->setCompoundClips({{compound->id(), compound}});
    EXPECT_FALSE(compound->parentClipID().has_value());
    EXPECT_EQ(timeline->compoundClips().at(compound->id())->nestedTimeline(), nested);

    const auto before = captureState(*timeline);
    // Edits the nested clip after the first capture. The capture must have copied the nested
    // values, since one that shared the objects would show 9/1 on both sides. No duration is
    // recalculated, so a single line differs.
    nested->clip(nested->allClips().begin()->first)->setSourceOut(Rational(9, 1));
    const auto lines = differences(before, captureState(*timeline));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("nested.clip"), std::string::npos);
    EXPECT_NE(lines[0].find("sourceOut: 3/1 → 9/1"), std::string::npos);
}
