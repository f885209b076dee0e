#pragma once
// TimelineUndoManager: a timeline's own undo and redo history, up to 200 user commands deep.
//
// Each step (`UndoEntry`) holds the undo and redo chains an edit built (see OperationChain.h) and a
// short description such as "Split Clip". `record` pushes a step and discards everything that could
// have been redone; `undo` and `redo` run the newest step's chain and move it to the other stack.
//
// The limit counts user commands, not steps: a request made of other requests (a fit to fill records "Add
// Clip" and "Speed Change") opens a command around them, and the history drops its oldest command whole, never
// a part of one. The engine's one undo history (which counts the commands a dispatch makes of several steps)
// keeps the limit itself: while it does, `record` drops nothing and the owner drops the oldest steps.
//
// A chain that fails part-way is rolled back (the steps of it that ran are reverted through the other
// chain), its entry is dropped from the history and the call is refused with the step's description; it is never
// retried with half its steps applied. The manager knows nothing of clips or tracks: after every undo and redo that ran
// a chain it calls the `afterChainRan` hook its owner gave it (the timeline recomputes its duration there). It sends no
// timeline events.
//
// Observation: `changed` announces each property written. Every change of a stack announces (clearing
// an empty redo stack too); `canUndo`, `canRedo` and `maxUndoLevels` announce only when their value
// changes. Main executor only.

#include "TimelineKit/CommonTypes.h"
#include "TimelineKit/EditOutcome.h"
#include "TimelineKit/OperationChain.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace TimelineKit {

struct UndoEntry {
    OperationChain undo;
    OperationChain redo;
    std::string description;
    std::chrono::system_clock::time_point timestamp;
    /// The user command the step belongs to; the steps of one command share it and lie next to each other.
    std::uint64_t command = 0;
};

/// Oldest first. A deque: a full history drops its oldest step without moving the others.
using UndoStack = std::deque<UndoEntry>;

class TimelineUndoManager {
public:
    enum class Property { undoStack, redoStack, canUndo, canRedo, maxUndoLevels };
    static constexpr std::int64_t defaultMaxUndoLevels = 200;

    explicit TimelineUndoManager(std::function<void()> afterChainRan = {});
    TimelineUndoManager(const TimelineUndoManager&) = delete;
    TimelineUndoManager& operator=(const TimelineUndoManager&) = delete;

    /// Pushes a step (runs neither chain), empties the redo stack and, when the undo stack then holds steps
    /// of more than `maxUndoLevels` commands, drops the steps of its oldest command (unless an owner keeps the
    /// limit).
    void record(OperationChain undo, OperationChain redo, std::string description);
    /// Opens a user command: the steps recorded until the matching `endCommand` belong to it. Commands nest;
    /// the outermost one counts. Outside a command every step is a command of its own.
    void beginCommand();
    void endCommand();
    /// Opens a command for its lifetime.
    class CommandScope {
    public:
        explicit CommandScope(TimelineUndoManager& manager) : manager_(manager) { manager_.beginCommand(); }
        ~CommandScope() { manager_.endCommand(); }
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;

    private:
        TimelineUndoManager& manager_;
    };
    /// How many user commands the undo stack holds steps of.
    std::size_t undoCommandCount() const { return undoCommands_; }
    /// Whether an owner keeps the limit (see above); `record` then drops nothing.
    void setLimitKeptByOwner(bool kept) { limitKeptByOwner_ = kept; }
    bool limitKeptByOwner() const { return limitKeptByOwner_; }
    /// Forgets the `count` oldest steps of the undo stack (all of them when it holds fewer), running neither
    /// chain: for the owner that keeps the limit.
    void dropOldest(std::size_t count);
    /// Starts gathering: the steps recorded until `endGathering` are joined into one instead of each being
    /// pushed (and announced) on its own. Gatherings nest; only the outermost one records.
    void beginGathering();
    /// Ends a gathering. The outermost one pushes the gathered steps as one step under `description`, as
    /// `record` does, when `keep` holds and a step was gathered; without `keep` it reverts them, newest
    /// first, and records nothing (returning whether the revert succeeded).
    bool endGathering(std::string description, bool keep);
    bool isGathering() const { return gatheringDepth_ > 0; }

    /// Reverts the newest step. Refused as `nothingToStep` ("Nothing to undo") when there is none, and with
    /// the step's description when its undo chain failed (see above).
    EditOutcome undo();
    /// Carries out the newest undone step again, likewise ("Nothing to redo").
    EditOutcome redo();
    /// Empties both stacks, running neither chain (a newly loaded sequence starts without history).
    void removeAllEntries();

    std::optional<std::string> undoDescription() const;
    std::optional<std::string> redoDescription() const;

    /// Oldest first; the last entry is undone (or redone) next.
    const UndoStack& undoStack() const { return undoStack_; }
    const UndoStack& redoStack() const { return redoStack_; }
    bool canUndo() const { return canUndo_; }
    bool canRedo() const { return canRedo_; }
    std::int64_t maxUndoLevels() const { return maxUndoLevels_; }

    Platform::Core::Signal<Property>& changed() const { return changed_; }

    /// What `history` reports once a call has finished with the stacks: a step recorded, the newest step
    /// undone or redone, a step dropped because its chain failed, both stacks emptied.
    enum class HistoryEvent { recorded, undone, redone, failed, cleared };
    Platform::Core::Signal<HistoryEvent>& history() const { return history_; }

private:
    enum class Direction { undo, redo };
    EditOutcome step(Direction direction);
    void setFlag(bool& flag, bool value, Property property);
    // The undo stack's changes, keeping the count of its commands.
    void pushUndo(UndoEntry entry);
    UndoEntry popNewestUndo();
    void popOldestUndo();

    UndoStack undoStack_;
    UndoStack redoStack_;
    bool canUndo_ = false;
    bool canRedo_ = false;
    std::int64_t maxUndoLevels_ = defaultMaxUndoLevels;
    std::function<void()> afterChainRan_;
    int gatheringDepth_ = 0;
    int commandDepth_ = 0;
    std::uint64_t openCommand_ = 0;
    std::uint64_t lastCommand_ = 0;
    std::size_t undoCommands_ = 0;
    bool limitKeptByOwner_ = false;
    OperationChain gatheredUndo_;
    OperationChain gatheredRedo_;
    mutable Platform::Core::Signal<Property> changed_;
    mutable Platform::Core::Signal<HistoryEvent> history_;
};

}  // namespace TimelineKit
