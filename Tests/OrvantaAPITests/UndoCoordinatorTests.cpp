// The user's one undo history over the timeline's undo manager and the dispatcher's stacks, checked with
// a real timeline and dispatcher and small test commands: a move that also records a timeline step and
// returns an inverse, a level change that lives outside the timeline, and a command that makes two
// timeline steps without an inverse.
#include "OrvantaAPI/Facades/UndoCoordinator.h"

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandError.h"
#include "CommandBus/CommandHandler.h"
#include "CoreMediaPlus/Rational.h"
#include "OrvantaAPI/Commands/RecordFields.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/RunLoopTasks.h"
#include "ProjectModel/Sequence.h"
#include "TimelineKit/TimelineModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

struct TestMoveFields {
    Uuid clipID;
    Uuid toTrackID;
    Rational position;
    static constexpr auto describe() {
        return std::tuple{OrvantaAPI::field("clipID", &TestMoveFields::clipID),
                          OrvantaAPI::field("toTrackID", &TestMoveFields::toTrackID),
                          OrvantaAPI::field("position", &TestMoveFields::position)};
    }
};
class TestMoveCommand final : public OrvantaAPI::FieldRecord<TestMoveCommand, TestMoveFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "test.moveClip";
    static constexpr std::string_view staticUndoDescription = "Move Clip";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct TestLevelFields {
    std::int64_t level;
    static constexpr auto describe() { return std::tuple{OrvantaAPI::field("level", &TestLevelFields::level)}; }
};
class TestLevelCommand final : public OrvantaAPI::FieldRecord<TestLevelCommand, TestLevelFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "test.setLevel";
    static constexpr std::string_view staticUndoDescription = "Add Effect";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

struct TestTwoStepFields {
    Uuid clipID;
    static constexpr auto describe() { return std::tuple{OrvantaAPI::field("clipID", &TestTwoStepFields::clipID)}; }
};
class TestTwoStepCommand final : public OrvantaAPI::FieldRecord<TestTwoStepCommand, TestTwoStepFields> {
public:
    static constexpr std::string_view staticTypeIdentifier = "test.twoSteps";
    static constexpr std::string_view staticUndoDescription = "Fit to Fill";
    static constexpr bool staticIsMutating = true;
    using FieldRecord::FieldRecord;
};

class TestMoveHandler final : public CommandBus::CommandHandler<TestMoveCommand> {
public:
    explicit TestMoveHandler(TimelineKit::TimelineModel& timeline) : timeline_(timeline) {}
    void validate(const TestMoveCommand&) override {}
    Platform::Core::Task<CommandBus::AnyCommand> execute(const TestMoveCommand& command) override {
        const auto clip = timeline_.clip(command->clipID);
        if (!clip) throw CommandBus::CommandError::executionFailed("Move failed");
        const TestMoveFields back{clip->id(), clip->trackID(), clip->startTime()};
        if (!timeline_.requestClipMove(command->clipID, command->toTrackID, command->position))
            throw CommandBus::CommandError::executionFailed("Move failed");
        co_return CommandBus::makeCommand(TestMoveCommand(back));
    }

private:
    TimelineKit::TimelineModel& timeline_;
};

class TestLevelHandler final : public CommandBus::CommandHandler<TestLevelCommand> {
public:
    explicit TestLevelHandler(std::int64_t& level) : level_(level) {}
    void validate(const TestLevelCommand&) override {}
    Platform::Core::Task<CommandBus::AnyCommand> execute(const TestLevelCommand& command) override {
        if (failNext) {
            failNext = false;
            throw CommandBus::CommandError::executionFailed("Level refused");
        }
        const std::int64_t previous = level_;
        level_ = command->level;
        co_return CommandBus::makeCommand(TestLevelCommand({.level = previous}));
    }
    bool failNext = false;

private:
    std::int64_t& level_;
};

// Two timeline steps (a trim and a move), no inverse: like fit-to-fill's "Add Clip" and "Speed Change".
class TestTwoStepHandler final : public CommandBus::CommandHandler<TestTwoStepCommand> {
public:
    explicit TestTwoStepHandler(TimelineKit::TimelineModel& timeline) : timeline_(timeline) {}
    void validate(const TestTwoStepCommand&) override {}
    Platform::Core::Task<CommandBus::AnyCommand> execute(const TestTwoStepCommand& command) override {
        const auto clip = timeline_.clip(command->clipID);
        timeline_.requestClipResize(command->clipID, CoreMediaPlus::TrimEdge::trailing,
                                    clip->endTime() - Rational(1, 1));
        timeline_.requestClipMove(command->clipID, clip->trackID(), clip->startTime() + Rational(20, 1));
        co_return CommandBus::AnyCommand();
    }

private:
    TimelineKit::TimelineModel& timeline_;
};

class UndoCoordinatorTest : public ::testing::Test {
protected:
    UndoCoordinatorTest() {
        dispatcher.registerHandler(std::make_shared<TestMoveHandler>(*timeline));
        dispatcher.registerHandler(levelHandler);
        dispatcher.registerHandler(std::make_shared<TestTwoStepHandler>(*timeline));
        videoA = *timeline->requestTrackInsert(0, CoreMediaPlus::TrackType::video);
        videoB = *timeline->requestTrackInsert(1, CoreMediaPlus::TrackType::video);
        clip = *timeline->requestAddClip(Uuid::random(), videoA, Rational(0, 1), Rational(0, 1), Rational(10, 1));
        // The setup is not part of the history under test.
        coordinator = std::make_unique<OrvantaAPI::UndoCoordinator>(dispatcher, *timeline);
    }

    void dispatch(CommandBus::AnyCommand command) {
        const auto result = Platform::Core::runUntilComplete(loop, dispatcher.dispatch(std::move(command)));
        ASSERT_FALSE(result.isFailure());
    }
    CommandBus::HistoryStepResult undo() { return Platform::Core::runUntilComplete(loop, coordinator->undo()); }
    CommandBus::HistoryStepResult redo() { return Platform::Core::runUntilComplete(loop, coordinator->redo()); }

    void splitMoveAndChangeLevel() {
        ASSERT_TRUE(timeline->requestClipSplit(clip, Rational(4, 1)));      // the timeline road
        dispatch(CommandBus::makeCommand(TestLevelCommand({.level = 7})));  // the command road
        dispatch(CommandBus::makeCommand(
            TestMoveCommand({.clipID = clip, .toTrackID = videoB, .position = Rational(30, 1)})));
    }

    Platform::Core::RunLoop loop;
    Platform::Core::MainExecutorScope mainScope{loop};
    std::shared_ptr<TimelineKit::TimelineModel> timeline = TimelineKit::TimelineModel::create();
    CommandBus::CommandDispatcher dispatcher{200};
    std::int64_t level = 0;
    std::shared_ptr<TestLevelHandler> levelHandler = std::make_shared<TestLevelHandler>(level);
    Uuid videoA, videoB, clip;
    std::unique_ptr<OrvantaAPI::UndoCoordinator> coordinator;
};

TEST_F(UndoCoordinatorTest, UndoAndRedoFollowTheOrderOfEditsWhicheverRoadTheyTook) {
    splitMoveAndChangeLevel();
    ASSERT_EQ(timeline->allClips().size(), 2u);
    EXPECT_EQ(coordinator->undoSteps().size(), 3u);  // the move's timeline step and entry are one step
    EXPECT_EQ(coordinator->undoDescription(), "Move Clip");

    ASSERT_TRUE(undo());  // the move
    EXPECT_EQ(timeline->clip(clip)->trackID(), videoA);
    EXPECT_EQ(timeline->clip(clip)->startTime(), Rational(0, 1));
    EXPECT_EQ(level, 7);
    EXPECT_EQ(coordinator->undoDescription(), "Add Effect");
    EXPECT_EQ(coordinator->redoDescription(), "Move Clip");

    ASSERT_TRUE(undo());  // the level
    EXPECT_EQ(level, 0);
    EXPECT_EQ(timeline->allClips().size(), 2u);
    EXPECT_EQ(coordinator->undoDescription(), "Split Clip");

    ASSERT_TRUE(undo());  // the split
    EXPECT_EQ(timeline->allClips().size(), 1u);
    EXPECT_EQ(timeline->clip(clip)->endTime(), Rational(10, 1));
    EXPECT_FALSE(coordinator->canUndo());
    EXPECT_FALSE(undo());
    EXPECT_EQ(coordinator->redoDescription(), "Split Clip");

    ASSERT_TRUE(redo());
    EXPECT_EQ(timeline->allClips().size(), 2u);
    ASSERT_TRUE(redo());
    EXPECT_EQ(level, 7);
    EXPECT_EQ(timeline->clip(clip)->trackID(), videoA);
    ASSERT_TRUE(redo());
    EXPECT_EQ(timeline->clip(clip)->trackID(), videoB);
    EXPECT_EQ(timeline->clip(clip)->startTime(), Rational(30, 1));
    EXPECT_FALSE(coordinator->canRedo());
    EXPECT_FALSE(redo());
    EXPECT_EQ(coordinator->undoDescription(), "Move Clip");

    // Both mechanisms stay in step with the user's history: the dispatcher holds the level and the move,
    // the timeline the split and the move, all on their undo stacks again.
    EXPECT_EQ(dispatcher.undoEntries().size(), 2u);
    EXPECT_FALSE(dispatcher.canRedo());
    EXPECT_EQ(timeline->undoManager().undoStack().size(),
              3u + 2u);  // the setup (two tracks, a clip), the split, the move
    EXPECT_FALSE(timeline->undoManager().canRedo());
}

TEST_F(UndoCoordinatorTest, ACommandWithSeveralTimelineStepsIsOneStepUnderItsOwnDescription) {
    dispatch(CommandBus::makeCommand(TestTwoStepCommand({.clipID = clip})));
    ASSERT_EQ(coordinator->undoSteps().size(), 1u);
    EXPECT_EQ(coordinator->undoDescription(), "Fit to Fill");

    ASSERT_TRUE(undo());
    EXPECT_EQ(timeline->clip(clip)->startTime(), Rational(0, 1));
    EXPECT_EQ(timeline->clip(clip)->endTime(), Rational(10, 1));
    ASSERT_TRUE(redo());
    EXPECT_EQ(timeline->clip(clip)->startTime(), Rational(20, 1));
    EXPECT_EQ(timeline->clip(clip)->endTime(), Rational(29, 1));
}

// The limit counts the user's steps: a command of two timeline steps counts once and is forgotten whole, with
// both its timeline steps. Timeline steps from before the coordinator count one each and go first.
TEST_F(UndoCoordinatorTest, TheLimitCountsStepsAndForgetsEachWhole) {
    coordinator.reset();
    coordinator = std::make_unique<OrvantaAPI::UndoCoordinator>(dispatcher, *timeline, 3);
    for (int i = 0; i < 4; ++i) dispatch(CommandBus::makeCommand(TestTwoStepCommand({.clipID = clip})));
    EXPECT_EQ(coordinator->undoSteps().size(), 3u);
    EXPECT_EQ(timeline->undoManager().undoStack().size(), 6u) << "three commands of two steps; the setup is gone";

    for (int kept = 3; kept > 0; --kept) {
        ASSERT_TRUE(undo());
        const auto& moved = *timeline->clip(clip);
        EXPECT_EQ(moved.startTime(), Rational(20 * kept, 1));
        EXPECT_EQ(moved.duration(), Rational(10 - kept, 1)) << "each command undone whole";
    }
    EXPECT_EQ(undo().kind(), CommandBus::HistoryStepResult::Kind::nothingToStep);
    EXPECT_EQ(timeline->clip(clip)->endTime(), Rational(29, 1)) << "the first command stays as it was made";
}

TEST_F(UndoCoordinatorTest, ANewEditAfterAnUndoEndsTheRedoHistory) {
    splitMoveAndChangeLevel();
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo());
    dispatch(CommandBus::makeCommand(TestLevelCommand({.level = 3})));
    EXPECT_FALSE(coordinator->canRedo());
    EXPECT_FALSE(redo());
    ASSERT_TRUE(undo());
    EXPECT_EQ(level, 0);
    ASSERT_TRUE(undo());  // the split, beneath
    EXPECT_EQ(timeline->allClips().size(), 1u);
}

TEST_F(UndoCoordinatorTest, AnOutsideTimelineUndoOfAStepIsTakenOver) {
    splitMoveAndChangeLevel();
    // The remote-control script undo drives the timeline's own manager: it undoes the move.
    ASSERT_TRUE(timeline->undoManager().undo());
    EXPECT_EQ(timeline->clip(clip)->trackID(), videoA);
    EXPECT_EQ(coordinator->undoDescription(), "Add Effect");
    EXPECT_EQ(coordinator->redoDescription(), "Move Clip");
    EXPECT_TRUE(dispatcher.canRedo());  // the move's entry went along

    ASSERT_TRUE(undo());
    EXPECT_EQ(level, 0);
    ASSERT_TRUE(redo());
    ASSERT_TRUE(redo());
    EXPECT_EQ(timeline->clip(clip)->trackID(), videoB);
}

TEST_F(UndoCoordinatorTest, ClearingTheTimelineHistoryStartsAfresh) {
    splitMoveAndChangeLevel();
    timeline->load(timeline->exportToSequence());
    EXPECT_FALSE(coordinator->canUndo());
    EXPECT_FALSE(undo());
    EXPECT_EQ(level, 7);

    dispatch(CommandBus::makeCommand(TestLevelCommand({.level = 9})));
    ASSERT_TRUE(undo());
    EXPECT_EQ(level, 7);
}

TEST_F(UndoCoordinatorTest, AFailingCommandUndoDropsItsStepAndTheNextUndoReachesTheStepBeneath) {
    ASSERT_TRUE(timeline->requestClipSplit(clip, Rational(4, 1)));
    dispatch(CommandBus::makeCommand(TestLevelCommand({.level = 7})));
    levelHandler->failNext = true;
    // The handler's error is the answer, not an exception.
    const auto failed = undo();
    ASSERT_TRUE(failed.isFailure());
    EXPECT_EQ(failed.error(), CommandBus::CommandError::executionFailed("Level refused"));
    EXPECT_EQ(level, 7);
    EXPECT_EQ(coordinator->undoDescription(), "Split Clip");
    EXPECT_FALSE(coordinator->canRedo());

    ASSERT_TRUE(undo());
    EXPECT_EQ(timeline->allClips().size(), 1u);
}

TEST_F(UndoCoordinatorTest, AnOutsideDispatcherUndoStartsAfresh) {
    splitMoveAndChangeLevel();
    ASSERT_TRUE(Platform::Core::runUntilComplete(loop, dispatcher.undo()));
    EXPECT_FALSE(coordinator->canUndo());
    EXPECT_FALSE(coordinator->canRedo());
}

}  // namespace

// A gesture on several selected clips (a delete, a slip) makes a step per clip; joined, one undo takes it back
// whole and one redo does it again, even when it holds more steps than the history keeps.
TEST_F(UndoCoordinatorTest, AJoinedGestureIsOneStepWhateverItsSize) {
    coordinator.reset();
    coordinator = std::make_unique<OrvantaAPI::UndoCoordinator>(dispatcher, *timeline, 3);
    ASSERT_TRUE(timeline->requestClipSplit(clip, Rational(4, 1)));  // an earlier step, kept beneath
    std::vector<Uuid> pieces;
    for (int i = 0; i < 5; ++i)
        pieces.push_back(*timeline->requestAddClip(Uuid::random(), videoB, Rational(0, 1), Rational(10 * i, 1),
                                                   Rational(10 * i + 5, 1)));
    // Where every clip lies, ids included.
    const auto layout = [&] {
        std::vector<std::tuple<Uuid, Uuid, Rational, Rational>> clips;
        for (const auto& [id, c] : timeline->allClips())
            clips.emplace_back(id, c->trackID(), c->startTime(), c->endTime());
        std::sort(clips.begin(), clips.end());
        return clips;
    };
    const auto before = layout();

    const auto mark = coordinator->beginJoinedStep();
    for (const auto& piece : pieces) ASSERT_TRUE(timeline->requestClipDelete(piece));
    coordinator->endJoinedStep(mark, "Delete Clip");
    EXPECT_EQ(coordinator->undoDescription(), "Delete Clip");
    const auto after = layout();

    ASSERT_TRUE(undo());
    EXPECT_EQ(layout(), before) << "every piece back at once";
    ASSERT_TRUE(redo());
    EXPECT_EQ(layout(), after);
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo());  // the newest add, beneath the gesture
    EXPECT_EQ(timeline->allClips().size(), 6u);
}

TEST_F(UndoCoordinatorTest, AGestureThatCannotBeJoinedStaysAsItsSteps) {
    // A dispatcher entry among the steps: its undo runs through the dispatcher, so nothing is joined.
    auto mark = coordinator->beginJoinedStep();
    ASSERT_TRUE(timeline->requestClipSplit(clip, Rational(4, 1)));
    dispatch(CommandBus::makeCommand(TestLevelCommand({.level = 7})));
    coordinator->endJoinedStep(mark, "Joined");
    EXPECT_EQ(coordinator->undoSteps().size(), 2u);
    EXPECT_EQ(coordinator->undoDescription(), "Add Effect");

    // A stale mark (a newer gesture began) joins nothing, and the newer one still joins.
    const auto stale = coordinator->beginJoinedStep();
    mark = coordinator->beginJoinedStep();
    ASSERT_TRUE(timeline->requestClipMove(clip, videoB, Rational(40, 1)));
    ASSERT_TRUE(timeline->requestClipSplit(clip, Rational(42, 1)));
    coordinator->endJoinedStep(stale, "Stale");
    EXPECT_EQ(coordinator->undoSteps().size(), 4u);
    coordinator->endJoinedStep(mark, "Move Clip");
    EXPECT_EQ(coordinator->undoSteps().size(), 3u);
    ASSERT_TRUE(undo());
    EXPECT_EQ(timeline->clip(clip)->trackID(), videoA);
    EXPECT_EQ(timeline->allClips().size(), 2u);
}
