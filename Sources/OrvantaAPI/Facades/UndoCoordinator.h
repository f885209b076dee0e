#pragma once
// UndoCoordinator: the user's one undo history over the editor's two undo mechanisms.
//
// Edits are recorded in two places: every timeline request records a step in the timeline's undo
// manager, and a dispatched command whose handler returns an inverse puts an entry on the command
// dispatcher's undo stack. The Undo and Redo menu items must undo the newest edit whichever road it
// took, so the coordinator watches both histories and keeps, newest last, which of them owns each
// user-visible step:
// - a timeline step recorded outside any dispatch is one step, described by the timeline;
// - a dispatched command is one step however many timeline steps its handler caused, together with
//   its dispatcher entry when it returned an inverse, described by the command;
// - a dispatcher entry without timeline steps (effects, keyframes, transitions) is one step.
// Undo of a step with timeline steps runs the timeline's own undo for each (it restores the exact
// earlier state, ids included) and moves the step's dispatcher entry across without running its
// inverse, so both histories stay in step; a step of the dispatcher alone is undone through the
// dispatcher. Redo mirrors that. Neither mechanism is replaced: each keeps its own stacks.
//
// The limit (200 steps) counts these user-visible steps, and a step is kept or forgotten whole: the
// coordinator keeps the timeline's limit for it (the timeline alone would count its own steps, two for a fit
// to fill), dropping the oldest step's timeline steps with it. While a dispatch runs, its timeline steps count
// as the one step they will become and none of them is dropped. Timeline steps the coordinator no longer
// tracks (after it started afresh) lie beneath its own and count one each, the first to go.
//
// Someone else may still drive one of the histories (the remote-control script undo uses the timeline's
// undo manager). An outside undo or redo of a step made of one timeline step is taken over as that
// step's undo or redo; anything the coordinator cannot match (and a cleared timeline history, as after
// loading a sequence) starts its history afresh, so it never undoes the wrong step.
//
// Failures: a step whose timeline chain fails is dropped from the timeline history by the timeline; the
// coordinator then re-applies the parts of the step it had already undone (or reverts what it had
// redone), forgets the failed part and answers `failed` with the timeline's reason. A dispatcher undo or
// redo that fails drops its entry there and here, and its error is the answer. Nothing to undo is an
// ordinary answer (`nothingToStep`), not a failure; nothing throws for a refusal.
//
// Main executor only; the owner must keep the dispatcher and the timeline alive for the coordinator's life.

#include "CommandBus/CommandDispatcher.h"
#include "Platform/Core/ScopedConnection.h"
#include "Platform/Core/Signal.h"
#include "Platform/Core/Task.h"
#include "TimelineKit/TimelineModel.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace OrvantaAPI {

class UndoCoordinator {
public:
    static constexpr std::size_t defaultMaxSteps = 200;

    UndoCoordinator(CommandBus::CommandDispatcher& dispatcher, TimelineKit::TimelineModel& timeline,
                    std::size_t maxSteps = defaultMaxSteps);
    UndoCoordinator(const UndoCoordinator&) = delete;
    UndoCoordinator& operator=(const UndoCoordinator&) = delete;
    ~UndoCoordinator();

    /// Undoes the newest step: `stepped`, `nothingToStep` when there is none, or `failed` with why (its timeline
    /// chain failed, or the dispatcher's undo did). Never throws for a refusal.
    Platform::Core::Task<CommandBus::HistoryStepResult> undo();
    /// Redoes the newest undone step, likewise.
    Platform::Core::Task<CommandBus::HistoryStepResult> redo();

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    std::optional<std::string> undoDescription() const;
    std::optional<std::string> redoDescription() const;

    /// A gesture on several clips (a delete or a slip of the selection) makes a step per clip; the user undoes
    /// it whole. `beginJoinedStep` marks where it starts (the steps after the mark count once against the limit
    /// while it runs); `endJoinedStep` joins the steps recorded since into one under `description`, unless one
    /// of them holds a dispatcher entry (its undo runs through the dispatcher in its own order) or fewer than
    /// two came. A stale token (a newer gesture began) joins nothing.
    std::uint64_t beginJoinedStep();
    void endJoinedStep(std::uint64_t token, std::string description);

    /// Announces every change of either list (for menu items that show the description).
    Platform::Core::Signal<>& changed() { return changed_; }

    /// One user-visible step: how many timeline undo steps it holds and whether a dispatcher entry belongs to it.
    struct Step {
        std::size_t timelineSteps = 0;
        bool commandEntry = false;
        std::string description;
        std::uint64_t serial = 0;
    };
    /// Oldest first. Deques: a full history drops its oldest step without moving the others.
    const std::deque<Step>& undoSteps() const { return undo_; }
    const std::deque<Step>& redoSteps() const { return redo_; }

private:
    enum class Direction { undo, redo };
    Platform::Core::Task<CommandBus::HistoryStepResult> step(Direction direction);
    TimelineKit::EditOutcome runTimelineSteps(Step& step, Direction direction);
    void onTimelineHistory(TimelineKit::TimelineUndoManager::HistoryEvent event);
    void onDispatcherHistory(CommandBus::CommandDispatcher::HistoryEvent event, const CommandBus::AnyCommand& command,
                             bool recorded);
    void takeOverOutsideStep(Direction direction);
    void push(Step step);
    void reset();
    /// Forgets the oldest steps while more than `maxSteps_` are kept (see above).
    void keepLimit();
    /// Whether a dispatch whose execution started is still running.
    bool dispatchRunning();

    CommandBus::CommandDispatcher& dispatcher_;
    TimelineKit::TimelineModel& timeline_;
    const std::size_t maxSteps_;
    std::deque<Step> undo_;
    std::deque<Step> redo_;
    std::uint64_t nextSerial_ = 1;
    // Timeline undo steps beneath those of `undo_` that no step tracks (left when the coordinator started afresh).
    std::size_t untrackedTimelineSteps_ = 0;
    // The dispatch whose execution is running: the command and the serial its timeline steps come after.
    const CommandBus::Command* executing_ = nullptr;
    std::uint64_t executingAfter_ = 0;
    // The joined step being gathered (see beginJoinedStep): its token and the serial its steps come after.
    std::uint64_t lastJoin_ = 0;
    std::uint64_t join_ = 0;
    std::optional<std::uint64_t> joiningAfter_;
    // Set while the coordinator itself drives the timeline's undo manager or the dispatcher's undo/redo.
    bool drivingTimeline_ = false;
    bool drivingDispatcher_ = false;
    Platform::Core::Signal<> changed_;
    Platform::Core::ScopedConnection timelineConnection_;
    Platform::Core::ScopedConnection dispatcherConnection_;
};

}  // namespace OrvantaAPI
