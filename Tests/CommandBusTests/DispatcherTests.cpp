/*
 * Runs commands through a dispatcher on a run loop that stands in as the main executor, and checks
 * the logged events, the level in the model and the undo and redo stacks. A table covers single
 * dispatches from one common starting state; the separate tests cover history limits, failed
 * steps, handler replacement, overlapping work and undo groups. Handlers and middlewares append to
 * one event list, which makes their relative order visible. Where `run` drives the loop until one
 * task completes, `spawn` followed by `loop.runUntil` lets tasks overlap.
 */
#include "DispatcherSupport.h"

#include "CommandBus/CommandError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace CommandBusTests;
using CommandBus::CommandError;
using CommandBus::CommandResult;
using CommandBus::makeCommand;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Selects which checks the table test makes. A `failed` case must also set `error`, which is
// dereferenced without a check.
enum class Outcome { success, failed };

// The defaults describe a dispatch that succeeds, so a row names what differs from it. Designated
// initialisers must follow declaration order, so reordering these fields breaks the rows.
struct DispatchCase {
    const char* name;
    bool firstAnswer = true;
    bool secondAnswer = true;
    // When false, the test sends a MarkCommand, for which this fixture's dispatcher has no
    // handler.
    bool handled = true;
    bool mutating = true;
    bool failValidation = false;
    bool failExecution = false;
    // Has no effect alone: it picks the exception type once failValidation or failExecution makes
    // the handler throw.
    bool plainError = false;
    bool returnInverse = true;
    Outcome outcome = Outcome::success;
    std::optional<CommandError> error = std::nullopt;
    Events events = {};
    // Both counts are taken after the dispatch, which starts with 0 undo entries and 1 redo entry.
    // So 1 and 0 means the step was recorded and the redo stack emptied, while 0 and 1 means
    // history was left alone.
    std::size_t undoEntries = 0;
    std::size_t redoEntries = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DispatchCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const DispatchCase& c, std::ostream* out) { *out << c.name; }

const std::vector<DispatchCase>& dispatchCases() {
    // The rows fix the order of the chain. Middlewares are asked in the order they were added, and
    // the first refusal stops the rest. The handler is looked up after them, which is why
    // "noHandler" still logs both before-hooks. After-hooks run in that same order, not reversed,
    // and not when the dispatch fails. A plain exception keeps its text and takes the error code
    // of the phase it came from.
    static const std::vector<DispatchCase> cases = {
        {.name = "recorded",
         .events = {"before:first", "before:second", "validate", "execute", "after:first", "after:second"},
         .undoEntries = 1,
         .redoEntries = 0},
        {.name = "firstMiddlewareRefuses",
         .firstAnswer = false,
         .outcome = Outcome::failed,
         .error = CommandError::executionFailed("Aborted by middleware"),
         .events = {"before:first"},
         .undoEntries = 0,
         .redoEntries = 1},
        {.name = "secondMiddlewareRefuses",
         .secondAnswer = false,
         .outcome = Outcome::failed,
         .error = CommandError::executionFailed("Aborted by middleware"),
         .events = {"before:first", "before:second"},
         .undoEntries = 0,
         .redoEntries = 1},
        {.name = "noHandler",
         .handled = false,
         .outcome = Outcome::failed,
         .error = CommandError::handlerNotFound("No handler registered for command type: test.mark"),
         .events = {"before:first", "before:second"},
         .undoEntries = 0,
         .redoEntries = 1},
        {.name = "validationFails",
         .failValidation = true,
         .outcome = Outcome::failed,
         .error = CommandError::validationFailed("Level refused: 7"),
         .events = {"before:first", "before:second", "validate"},
         .undoEntries = 0,
         .redoEntries = 1},
        {.name = "executionFails",
         .failExecution = true,
         .outcome = Outcome::failed,
         .error = CommandError::executionFailed("Level failed"),
         .events = {"before:first", "before:second", "validate", "execute"},
         .undoEntries = 0,
         .redoEntries = 1},
        {.name = "validationFailsWithAPlainError",
         .failValidation = true,
         .plainError = true,
         .outcome = Outcome::failed,
         .error = CommandError::validationFailed("plain refusal"),
         .events = {"before:first", "before:second", "validate"},
         .undoEntries = 0,
         .redoEntries = 1},
        {.name = "executionFailsWithAPlainError",
         .failExecution = true,
         .plainError = true,
         .outcome = Outcome::failed,
         .error = CommandError::executionFailed("plain failure"),
         .events = {"before:first", "before:second", "validate", "execute"},
         .undoEntries = 0,
         .redoEntries = 1},
        {.name = "notMutating",
         .mutating = false,
         .events = {"before:first", "before:second", "validate", "execute", "after:first", "after:second"},
         .undoEntries = 0,
         .redoEntries = 1},
        {.name = "noInverse",
         .returnInverse = false,
         .events = {"before:first", "before:second", "validate", "execute", "after:first", "after:second"},
         .undoEntries = 0,
         .redoEntries = 1},
    };
    return cases;
}

class DispatchTable : public DispatcherTest, public ::testing::WithParamInterface<DispatchCase> {};

}  // namespace

// Every case starts with one step undone, so the redo stack shows whether the dispatch emptied it.
TEST_P(DispatchTable, RunsTheChainAndRecordsAsExpected) {
    const DispatchCase& c = GetParam();
    auto dispatcher = makeDispatcher();
    // Level 3 is set and undone, leaving the model at 0 with one redo entry. This happens before
    // the middlewares and failure flags are in place, so a refusing case cannot disturb the setup.
    dispatchLevel(*dispatcher, 3);
    ASSERT_TRUE(run(dispatcher->undo()));
    // The setup has already logged the handler's own calls, which would otherwise appear ahead of
    // the expected events.
    events.clear();

    auto first = std::make_shared<RecordingMiddleware>("first", c.firstAnswer, events);
    auto second = std::make_shared<RecordingMiddleware>("second", c.secondAnswer, events);
    dispatcher->addMiddleware(first);
    dispatcher->addMiddleware(second);
    levels->failValidation = c.failValidation;
    levels->failExecution = c.failExecution;
    levels->failWithPlainError = c.plainError;
    levels->returnInverse = c.returnInverse;

    // 7 differs from both the undone 3 and the starting 0, so the level shows whether this command
    // was applied.
    AnyCommand command = c.handled ? makeCommand(SetLevelCommand(7, c.mutating)) : makeCommand(MarkCommand());
    switch (c.outcome) {
    case Outcome::success: {
        CommandResult result = run(dispatcher->dispatch(command));
        EXPECT_EQ(result.kind(), CommandResult::Kind::success);
        EXPECT_EQ(model.level, 7);
        break;
    }
    case Outcome::failed: {
        CommandResult result = run(dispatcher->dispatch(command));
        // This has to be an ASSERT, because the next line reads an error that only a failure
        // carries.
        ASSERT_EQ(result.kind(), CommandResult::Kind::failure);
        EXPECT_EQ(result.error(), *c.error);
        break;
    }
    }
    EXPECT_THAT(events, ElementsAreArray(c.events));
    EXPECT_EQ(dispatcher->undoEntries().size(), c.undoEntries);
    EXPECT_EQ(dispatcher->redoEntries().size(), c.redoEntries);
    if (c.outcome != Outcome::success) {
        // The setup ended at 0, so any other level would mean a refused or failed command had
        // still changed the model.
        EXPECT_EQ(model.level, 0);
    }
}

// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Dispatcher, DispatchTable, ::testing::ValuesIn(dispatchCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Misuse is the one thing a dispatch throws.
TEST_F(DispatcherTest, DispatchingNoCommandThrows) {
    auto dispatcher = makeDispatcher();
    // The dispatch call and the run are both inside the macro, so the test holds whether the
    // exception leaves the call itself or the task.
    EXPECT_THROW(run(dispatcher->dispatch(nullptr)), std::invalid_argument);
}

TEST_F(DispatcherTest, TheUndoStackKeepsTheNewestEntriesUpToItsLimit) {
    auto dispatcher = makeDispatcher(200);
    // One step more than the limit. Each inverse restores the level before it: step 1 goes back to
    // 0, step 2 to 1, and so on up to step 201, which goes back to 200.
    for (std::int64_t level = 1; level <= 201; ++level) dispatchLevel(*dispatcher, level);
    auto entries = dispatcher->undoEntries();
    ASSERT_EQ(entries.size(), 200u);
    // The front of the list is the oldest entry and the back is the newest, which is the next one
    // to undo.
    EXPECT_EQ(as<SetLevelCommand>(entries.front().command).level, 2) << "the first step is the one dropped";
    EXPECT_EQ(as<SetLevelCommand>(entries.back().command).level, 201);

    // Undoing everything walks back to the level the second step started from.
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(run(dispatcher->undo()));
    EXPECT_FALSE(run(dispatcher->undo()));
    // The oldest surviving step set level 2 and its inverse sets 1. The step that could have
    // restored 0 was dropped.
    EXPECT_EQ(model.level, 1);

    // With a limit of 0 a recorded step is pushed and dropped at once.
    auto noLevels = makeDispatcher(0);
    // This dispatcher shares the handler and model with the first one, so level 5 shows that the
    // command ran although no step was kept.
    dispatchLevel(*noLevels, 5);
    EXPECT_EQ(model.level, 5);
    EXPECT_FALSE(noLevels->canUndo());
}

TEST_F(DispatcherTest, UndoAndRedoMoveEntriesBetweenTheStacks) {
    auto dispatcher = makeDispatcher();
    EXPECT_FALSE(run(dispatcher->undo()));
    EXPECT_FALSE(run(dispatcher->redo()));
    EXPECT_EQ(dispatcher->undoDescription(), std::nullopt);

    dispatchLevel(*dispatcher, 1);
    dispatchLevel(*dispatcher, 2);
    // The description comes from the recorded command, not from its inverse, which would read "Set
    // Level 1".
    EXPECT_EQ(dispatcher->undoDescription(), "Set Level 2");
    const auto recordedAt = dispatcher->undoEntries().back().timestamp;

    ASSERT_TRUE(run(dispatcher->undo()));
    EXPECT_EQ(model.level, 1);
    EXPECT_EQ(dispatcher->undoDescription(), "Set Level 1");
    EXPECT_EQ(dispatcher->redoDescription(), "Set Level 2");
    ASSERT_TRUE(run(dispatcher->undo()));
    EXPECT_EQ(model.level, 0);
    EXPECT_FALSE(dispatcher->canUndo());
    EXPECT_EQ(dispatcher->undoDescription(), std::nullopt);
    EXPECT_EQ(dispatcher->redoDescription(), "Set Level 1");

    // Redo takes the most recently undone step first: level 1, then level 2.
    ASSERT_TRUE(run(dispatcher->redo()));
    ASSERT_TRUE(run(dispatcher->redo()));
    EXPECT_EQ(model.level, 2);
    EXPECT_FALSE(dispatcher->canRedo());
    auto entries = dispatcher->undoEntries();
    ASSERT_EQ(entries.size(), 2u);
    // The comparison allows equality because both readings may fall on the same clock tick.
    EXPECT_GE(entries.back().timestamp, recordedAt);
    // The level was 1 when the second redo ran, so the handler returned an inverse back to 1.
    EXPECT_EQ(as<SetLevelCommand>(entries.back().inverse).level, 1) << "the redone execution's inverse";

    // Undo, then a new recorded step: the redo stack is gone.
    ASSERT_TRUE(run(dispatcher->undo()));
    EXPECT_TRUE(dispatcher->canRedo());
    dispatchLevel(*dispatcher, 9);
    EXPECT_FALSE(dispatcher->canRedo());
}

TEST_F(DispatcherTest, RedoKeepsTheOldInverseWhenTheExecutionReturnsNone) {
    auto dispatcher = makeDispatcher();
    dispatchLevel(*dispatcher, 4);
    ASSERT_TRUE(run(dispatcher->undo()));
    // Switched off after the first dispatch, which needs an inverse to be recorded at all. The
    // redo then has none of its own and must fall back on the stored one, which sets 0; without
    // that, the redone step could not be undone.
    levels->returnInverse = false;
    ASSERT_TRUE(run(dispatcher->redo()));
    auto entries = dispatcher->undoEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(as<SetLevelCommand>(entries.back().inverse).level, 0);
}

TEST_F(DispatcherTest, NothingToUndoOrRedoIsAnOrdinaryAnswer) {
    auto dispatcher = makeDispatcher();
    // Checks the kind and not just the truth value, so that an empty stack stays distinguishable
    // from a failed step.
    EXPECT_EQ(run(dispatcher->undo()).kind(), CommandBus::HistoryStepResult::Kind::nothingToStep);
    EXPECT_EQ(run(dispatcher->redo()).kind(), CommandBus::HistoryStepResult::Kind::nothingToStep);
}

TEST_F(DispatcherTest, AFailedUndoOrRedoDropsTheEntryItTook) {
    auto dispatcher = makeDispatcher();
    // MarkHandler returns an UnmarkCommand as its inverse, and no handler is registered for that.
    // The mark is therefore recorded normally, and the failure appears only when it is undone.
    dispatcher->registerHandler(std::make_shared<MarkHandler>());
    run(dispatcher->dispatch(makeCommand(MarkCommand())));
    ASSERT_TRUE(dispatcher->canUndo());
    // The failure is the answer, not an exception.
    const auto undone = run(dispatcher->undo());
    ASSERT_TRUE(undone.isFailure());
    EXPECT_EQ(undone.error(), CommandError::undoFailed("No handler registered for inverse command type: test.unmark"));
    // The entry leaves the undo stack without reaching the redo stack, so a step that cannot be
    // undone does not block the older ones beneath it.
    EXPECT_FALSE(dispatcher->canUndo());
    EXPECT_FALSE(dispatcher->canRedo());

    dispatchLevel(*dispatcher, 3);
    ASSERT_TRUE(run(dispatcher->undo()));
    // Set once the undo is done, so that only the redo meets the refusal.
    levels->failValidation = true;
    const auto redone = run(dispatcher->redo());
    ASSERT_TRUE(redone.isFailure());
    // The validation error keeps its own code here, unlike the missing inverse handler above,
    // which is reported as undoFailed.
    EXPECT_EQ(redone.error().code(), CommandError::Code::validationFailed);
    EXPECT_FALSE(dispatcher->canUndo());
    EXPECT_FALSE(dispatcher->canRedo());
    EXPECT_EQ(model.level, 0);
}

TEST_F(DispatcherTest, ALaterHandlerForTheSameIdentifierReplacesTheEarlier) {
    auto dispatcher = makeDispatcher();
    LevelModel otherModel;
    // Both handlers serve SetLevelCommand but write to different models, so the models show which
    // one was called.
    dispatcher->registerHandler(std::make_shared<LevelHandler>(otherModel, events));
    dispatchLevel(*dispatcher, 8);
    EXPECT_EQ(otherModel.level, 8);
    EXPECT_EQ(model.level, 0);
}

TEST(AnyCommandHandler, RefusesACommandOfAnotherTypeBeforeTheHandlerSeesIt) {
    LevelModel model;
    Events events = {};
    // The wrapper is called directly, with no dispatcher or run loop, so the type check seen here
    // is its own.
    CommandBus::AnyCommandHandler<LevelHandler> wrapper(std::make_shared<LevelHandler>(model, events));
    const auto expected = CommandError::executionFailed("Type mismatch: expected SetLevelCommand, got PlayCommand");
    AnyCommand play = makeCommand(PlayCommand("/a.mov", 0, false));
    try {
        wrapper.validate(play);
        // A non-fatal failure, so the execute half is still checked if validate lets the command
        // through.
        ADD_FAILURE() << "validate should have thrown";
    } catch (const CommandError& error) {
        EXPECT_EQ(error, expected);
    }
    try {
        Platform::Core::syncWait(wrapper.execute(play));
        ADD_FAILURE() << "execute should have thrown";
    } catch (const CommandError& error) {
        EXPECT_EQ(error, expected);
    }
    // LevelHandler logs an event as the first thing in both methods, so an empty list proves that
    // neither was entered.
    EXPECT_TRUE(events.empty());
}

// The slow step waits on a worker until the quick one has finished; both end up recorded, in the
// order they finished, and every hook and recording happens back on the main executor even though the
// slow handler ends on the worker.
TEST_F(DispatcherTest, AHandlerAwaitingAWorkerLetsAnotherDispatchComplete) {
    // Declared before the dispatcher, so it is destroyed after it.
    Platform::Core::ThreadPool pool(2);
    auto dispatcher = makeDispatcher();
    auto watcher = std::make_shared<RecordingMiddleware>("watch", true, events);
    dispatcher->addMiddleware(watcher);
    std::promise<void> quickFinished;
    levels->worker = &pool;
    // Keeps the quick dispatch off the worker. Without this, level 1 would also wait for the gate,
    // which opens only after level 1 has finished, and both would run into the handler's 30 second
    // timeout.
    levels->onlyLevel = 50;
    levels->gate = quickFinished.get_future().share();
    levels->endOnWorker = true;

    bool slowDone = false;
    std::exception_ptr slowFailure;
    Platform::Core::spawn(loop,
                          recordOutcome(dispatcher->dispatch(makeCommand(SetLevelCommand(50))), slowDone, slowFailure));
    // Waits until the slow handler has begun executing, so the two dispatches really overlap. The
    // handler raises the count before it moves to the worker.
    ASSERT_TRUE(loop.runUntil([&] { return levels->executionsStarted == 1; }, std::chrono::seconds(30)));

    // This drives the loop until the quick dispatch is complete while the slow one is still held
    // at the gate.
    EXPECT_EQ(dispatchLevel(*dispatcher, 1).kind(), CommandResult::Kind::success);
    EXPECT_EQ(dispatcher->undoEntries().size(), 1u);
    quickFinished.set_value();
    ASSERT_TRUE(loop.runUntil([&] { return slowDone; }, std::chrono::seconds(30)));
    ASSERT_FALSE(slowFailure);

    EXPECT_THAT(model.applied, ElementsAre(1, 50));
    auto entries = dispatcher->undoEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(as<SetLevelCommand>(entries[0].command).level, 1);
    EXPECT_EQ(as<SetLevelCommand>(entries[1].command).level, 50);
    // The handler reads the previous level after the gate opens, when it is already 1. Reading it
    // at the start would have given 0, and undoing the slow step would have wiped out the quick
    // one.
    EXPECT_EQ(as<SetLevelCommand>(entries[1].inverse).level, 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "after:watch"), 2);
    EXPECT_EQ(watcher->afterHooksOffMain, 0);
}

// Both undos take their entry before their inverse suspends on a worker, so they undo two steps.
TEST_F(DispatcherTest, OverlappingUndosTakeDifferentEntries) {
    Platform::Core::ThreadPool pool(2);
    auto dispatcher = makeDispatcher();
    dispatchLevel(*dispatcher, 1);
    dispatchLevel(*dispatcher, 2);
    // Set after the two dispatches, so those finish without the pool. With no onlyLevel and no
    // gate, both inverses then pass through a worker without being held there.
    levels->worker = &pool;

    bool firstDone = false, secondDone = false;
    std::exception_ptr firstFailure, secondFailure;
    Platform::Core::spawn(loop, recordOutcome(dispatcher->undo(), firstDone, firstFailure));
    Platform::Core::spawn(loop, recordOutcome(dispatcher->undo(), secondDone, secondFailure));
    ASSERT_TRUE(loop.runUntil([&] { return firstDone && secondDone; }, std::chrono::seconds(30)));
    ASSERT_FALSE(firstFailure);
    ASSERT_FALSE(secondFailure);

    // Skips the two levels applied by the dispatches and keeps those applied by the undos.
    std::vector<std::int64_t> undoneTo(model.applied.begin() + 2, model.applied.end());
    // The two inverses may come back from the workers in either order, so only the set of levels
    // is compared. Had both undos taken the newest entry, it would be 1 and 1.
    std::sort(undoneTo.begin(), undoneTo.end());
    EXPECT_THAT(undoneTo, ElementsAre(0, 1));
    EXPECT_FALSE(dispatcher->canUndo());
    EXPECT_EQ(dispatcher->redoEntries().size(), 2u);
}

TEST_F(DispatcherTest, AnUndoGroupJoinsAGestureIntoOneStep) {
    auto dispatcher = makeDispatcher();
    dispatcher->registerHandler(std::make_shared<MarkHandler>());
    dispatchLevel(*dispatcher, 1);
    std::vector<bool> recorded;
    // Connected after level 1 was dispatched, so the list starts with the first command of the
    // group. `pushed` is false when a command joins the entry already on top.
    const auto watching = dispatcher->historyEvents().connect(
        [&](CommandBus::CommandDispatcher::HistoryEvent event, const CommandBus::AnyCommand&, bool pushed) {
            if (event == CommandBus::CommandDispatcher::HistoryEvent::executed) recorded.push_back(pushed);
        });

    const auto group = dispatcher->beginUndoGroup();
    for (std::int64_t level = 2; level <= 6; ++level) dispatchLevel(*dispatcher, level);
    dispatcher->endUndoGroup(group);
    // Level 2 opens the entry and levels 3 to 6 merge into it.
    EXPECT_EQ(recorded, (std::vector<bool>{true, false, false, false, false}));
    ASSERT_EQ(dispatcher->undoEntries().size(), 2u);
    EXPECT_EQ(as<SetLevelCommand>(dispatcher->undoEntries().back().command).level, 6);
    // A joined entry pairs the newest command with the oldest inverse: redo goes straight to 6 and
    // undo straight back to 1.
    EXPECT_EQ(as<SetLevelCommand>(dispatcher->undoEntries().back().inverse).level, 1);

    ASSERT_TRUE(run(dispatcher->undo()));
    EXPECT_EQ(model.level, 1) << "one undo returns to the state before the gesture";
    ASSERT_TRUE(run(dispatcher->redo()));
    EXPECT_EQ(model.level, 6);

    // After the group ends, and across another command or another type, entries stay apart.
    dispatchLevel(*dispatcher, 7);
    EXPECT_EQ(dispatcher->undoEntries().size(), 3u);
    // Level 8 opens an entry, the mark gets its own, and 9 opens another because the top entry is
    // of a different type. Level 10 then joins 9, giving command 10 with inverse 8. With the three
    // earlier entries that makes six.
    const auto second = dispatcher->beginUndoGroup();
    dispatchLevel(*dispatcher, 8);
    run(dispatcher->dispatch(makeCommand(MarkCommand())));
    dispatchLevel(*dispatcher, 9);
    dispatcher->endUndoGroup(group);  // stale: the second group stays open
    dispatchLevel(*dispatcher, 10);
    dispatcher->endUndoGroup(second);
    const auto entries = dispatcher->undoEntries();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(as<SetLevelCommand>(entries.back().command).level, 10);
    EXPECT_EQ(as<SetLevelCommand>(entries.back().inverse).level, 8);
}
