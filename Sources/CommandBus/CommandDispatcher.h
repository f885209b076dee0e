#pragma once
// CommandDispatcher runs commands: a table from type identifier to handler, an ordered chain of
// middlewares, and two stacks of undo entries (newest last).
//
// Threads. The dispatcher belongs to the main executor, like the live models its handlers touch.
// `dispatch`, `undo` and `redo` first hop to the main executor (whatever thread awaits them), run the
// middlewares, the lookup and the validation there and start the execution there; after each awaited
// hook or execution they return to the main executor before touching their state again. An awaited
// hook or execution is a suspension point at which other dispatches, undos and redos proceed (like an
// actor that suspends), so the handler table is read after the before-hooks, the chain is read again
// for the after-hooks, and undo and redo take their entry before they suspend. Awaiting code continues
// on the main executor. Never block the main executor waiting for a dispatch (no `syncWait` there).
// The synchronous members (registration, the stack queries) must be called on the main executor. The
// dispatcher must outlive every task it returned.
//
// Dispatch has one error channel: every refusal comes back as a `failure` result, and the dispatch throws
// only on misuse (a null command) or when a middleware hook throws. In order: before-hooks in chain order
// (the first false answer fails with executionFailed "Aborted by middleware"), handler lookup (none:
// handlerNotFound "No handler registered for command type: <id>"), validate, execute. A CommandError
// thrown by validate or execute is the failure as it is; any other error becomes validationFailed or
// executionFailed with its text. A failure touches neither stack and calls no after-hook. A mutating
// command whose execution returned an inverse is pushed on the undo stack (dropping the oldest entry when
// the stack already held `maxUndoLevels`) and empties the redo stack; then the after-hooks with `success`.
// Undo runs the newest entry's inverse through its handler and moves the entry to the redo stack;
// redo runs the entry's command again and moves it back with a fresh timestamp. Neither calls a
// middleware nor throws for a refusal: each answers with a HistoryStepResult, and a failed undo or redo
// drops the entry it took.

#include "CommandBus/Command.h"
#include "CommandBus/CommandHandler.h"
#include "CommandBus/CommandMiddleware.h"
#include "CommandBus/CommandResult.h"
#include "CommandBus/HistoryStepResult.h"
#include "Platform/Core/Dates.h"
#include "Platform/Core/Executor.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/Signal.h"
#include "Platform/Core/Task.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CommandBus {

class CommandDispatcher {
public:
    /// One step that can be undone (on the undo stack) or redone (on the redo stack).
    struct UndoEntry {
        AnyCommand command;                          ///< the command as dispatched
        AnyCommand inverse;                          ///< the command that undoes it
        std::string description;                     ///< the command's undoDescription when recorded
        Platform::Core::Dates::TimePoint timestamp;  ///< when it was last pushed onto the undo stack
        std::uint64_t group = 0;                     ///< the undo group it was recorded in (0: none)
    };

    /// `executor` is the executor that owns the live models: the main executor unless a test says otherwise.
    explicit CommandDispatcher(std::size_t maxUndoLevels,
                               Platform::Core::Executor& executor = Platform::Core::mainExecutor());
    CommandDispatcher(const CommandDispatcher&) = delete;
    CommandDispatcher& operator=(const CommandDispatcher&) = delete;

    /// Stores `handler` under its command type's identifier, replacing an earlier handler for it.
    template <CommandHandlerObject H>
    void registerHandler(std::shared_ptr<H> handler) {
        storeHandler(std::string(H::CommandType::staticTypeIdentifier),
                     std::make_shared<AnyCommandHandler<H>>(std::move(handler)));
    }
    /// Appends `middleware` to the end of the chain.
    void addMiddleware(std::shared_ptr<CommandMiddleware> middleware);

    /// Runs `command`; `success`, or `failure` with the CommandError that stopped it. Throws only on misuse.
    Platform::Core::Task<CommandResult> dispatch(AnyCommand command);
    /// Undoes the newest entry: `stepped`, `nothingToStep` when the stack is empty, or `failed` with the
    /// error that stopped it (a missing handler is undoFailed, a handler's refusal comes as it is).
    Platform::Core::Task<HistoryStepResult> undo();
    /// Redoes the newest undone entry, likewise.
    Platform::Core::Task<HistoryStepResult> redo();

    bool canUndo() const;
    bool canRedo() const;
    /// The description of the newest undo entry; nothing when the stack is empty.
    std::optional<std::string> undoDescription() const;
    /// The description of the newest redo entry; nothing when the stack is empty.
    std::optional<std::string> redoDescription() const;
    /// Copies of the stacks, oldest first, for history views and inspection.
    std::vector<UndoEntry> undoEntries() const;
    std::vector<UndoEntry> redoEntries() const;

    std::size_t maxUndoLevels() const { return maxUndoLevels_; }

    /// Undo groups join the entries of one gesture (a slider drag sends a command per step) into one step.
    /// While a group is open, a recorded entry whose command has the same type as the newest undo entry,
    /// recorded in this group with nothing recorded and nothing undone since, replaces that entry's command
    /// and keeps its inverse: one undo returns to the state before the gesture, one redo to its end. Such a
    /// merged execution reports `executed` with `recorded` false. Opening a group ends the one before; the
    /// returned id ends this one (a stale id does nothing).
    std::uint64_t beginUndoGroup();
    void endUndoGroup(std::uint64_t group);

    /// For an owner that reverted (re-applied) the newest step by other means: moves the newest undo
    /// (redo) entry to the other stack without running a command. False when the stack is empty.
    bool moveNewestUndoEntryToRedo();
    bool moveNewestRedoEntryToUndo();

    /// What `historyEvents` reports, on the executor: a dispatched command's execution about to start;
    /// its execution ended (with or without an entry pushed); an entry undone or redone by `undo`/`redo`.
    enum class HistoryEvent { executing, executed, undone, redone };
    /// Slots get the event, the command concerned and whether an undo entry was pushed (`executed` only).
    Platform::Core::Signal<HistoryEvent, const AnyCommand&, bool>& historyEvents() { return historyEvents_; }

    // Going away while work runs. The owner of a dispatcher whose tasks may still be running (an export
    // on its worker) removes the handlers, so nothing new starts, and keeps the dispatcher — and what the
    // running handlers use — until it is idle.
    /// Forgets every handler and middleware; a running execution keeps its own handler until it ends.
    void removeAllHandlers();
    /// How many dispatches, undos and redos have started and not finished.
    std::size_t tasksInFlight() const { return tasksInFlight_; }
    /// Posts `action` to the executor once no task is in flight (at once when none is). One action at a time.
    void whenIdle(std::function<void()> action);

private:
    /// Counts one task in flight for its lifetime.
    class InFlight;
    void storeHandler(std::string typeIdentifier, std::shared_ptr<ErasedCommandHandler> handler);
    std::shared_ptr<ErasedCommandHandler> handlerFor(std::string_view typeIdentifier) const;
    /// False when the entry was merged into the open group's entry instead of pushed.
    bool record(const AnyCommand& command, AnyCommand inverse);
    void requireExecutorThread() const;

    std::map<std::string, std::shared_ptr<ErasedCommandHandler>, std::less<>> handlers_;
    std::vector<std::shared_ptr<CommandMiddleware>> middlewares_;
    std::deque<UndoEntry> undoStack_;
    std::vector<UndoEntry> redoStack_;
    const std::size_t maxUndoLevels_;
    Platform::Core::Executor& executor_;
    Platform::Core::Signal<HistoryEvent, const AnyCommand&, bool> historyEvents_;
    std::size_t tasksInFlight_ = 0;  // main executor only, like the stacks
    std::function<void()> whenIdle_;
    std::uint64_t openGroup_ = 0;  // 0: no group open
    std::uint64_t lastGroup_ = 0;
};

}  // namespace CommandBus
