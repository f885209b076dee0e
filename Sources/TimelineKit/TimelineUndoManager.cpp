/*
 * Moves edit steps between two stacks, running their chains on the way, and counts the user
 * commands on the undo stack as it goes. New steps enter through `record`, which either joins them
 * to an open gathering or pushes them under a command number. Undo and redo share one path that
 * takes the newest step off, runs its chain and files it on the opposite stack if that worked. All
 * changes to the undo stack except a full clear go through the push and pop helpers, which keep
 * the command count right.
 */
#include "TimelineKit/TimelineUndoManager.h"

#include <algorithm>
#include <utility>

namespace TimelineKit {

TimelineUndoManager::TimelineUndoManager(std::function<void()> afterChainRan)
    : afterChainRan_(std::move(afterChainRan)) {}

void TimelineUndoManager::record(OperationChain undo, OperationChain redo, std::string description) {
    if (gatheringDepth_ > 0) {
        // Pairwise as each edit built its own: redo steps after the earlier ones, undo steps before them.
        appendOperation(gatheredRedo_, redo);
        // Edits A then B gather as redo A, B and undo B, A, so the latest edit is reverted first.
        prependOperation(gatheredUndo_, undo);
        return;
    }
    const std::uint64_t command = commandDepth_ > 0 ? openCommand_ : ++lastCommand_;
    pushUndo(
        UndoEntry{std::move(undo), std::move(redo), std::move(description), std::chrono::system_clock::now(), command});
    changed_.emit(Property::undoStack);
    redoStack_.clear();
    changed_.emit(Property::redoStack);
    // If the oldest of 201 commands has two steps, the first pop leaves the count at 201 and the
    // second brings it to 200, ending the loop. The check against `command` keeps the step just
    // pushed, and its whole command, even if the limit is still exceeded.
    if (!limitKeptByOwner_ && static_cast<std::int64_t>(undoCommands_) > maxUndoLevels_) {
        // The oldest command goes whole: a command undone in part would leave the timeline half edited.
        while (static_cast<std::int64_t>(undoCommands_) > maxUndoLevels_ && undoStack_.front().command != command)
            popOldestUndo();
        changed_.emit(Property::undoStack);
    }
    setFlag(canUndo_, true, Property::canUndo);
    setFlag(canRedo_, false, Property::canRedo);
    history_.emit(HistoryEvent::recorded);
}

void TimelineUndoManager::beginCommand() {
    // A nested command keeps the outer number, so its steps count with the outer ones.
    if (commandDepth_++ == 0) openCommand_ = ++lastCommand_;
}

void TimelineUndoManager::endCommand() {
    if (commandDepth_ > 0) --commandDepth_;
}

void TimelineUndoManager::pushUndo(UndoEntry entry) {
    // Comparing with the neighbour is enough because steps of one command are adjacent. Two steps
    // numbered 7 raise the count once, also when redo brings them back one at a time.
    if (undoStack_.empty() || undoStack_.back().command != entry.command) ++undoCommands_;
    undoStack_.push_back(std::move(entry));
}

UndoEntry TimelineUndoManager::popNewestUndo() {
    // The stack must not be empty; `step` checks this first.
    UndoEntry entry = std::move(undoStack_.back());
    undoStack_.pop_back();
    if (undoStack_.empty() || undoStack_.back().command != entry.command) --undoCommands_;
    return entry;
}

void TimelineUndoManager::popOldestUndo() {
    const std::uint64_t command = undoStack_.front().command;
    undoStack_.pop_front();
    if (undoStack_.empty() || undoStack_.front().command != command) --undoCommands_;
}

void TimelineUndoManager::dropOldest(std::size_t count) {
    // `count` is in steps, so the command count falls only when a command's last remaining step
    // goes.
    count = std::min(count, undoStack_.size());
    if (count == 0) return;
    for (std::size_t i = 0; i < count; ++i) popOldestUndo();
    changed_.emit(Property::undoStack);
    setFlag(canUndo_, !undoStack_.empty(), Property::canUndo);
}

void TimelineUndoManager::beginGathering() { ++gatheringDepth_; }

bool TimelineUndoManager::endGathering(std::string description, bool keep) {
    // An unmatched or inner end returns true and ignores both arguments; only the outermost `keep`
    // decides.
    if (gatheringDepth_ == 0 || --gatheringDepth_ > 0) return true;
    // Emptied before use so the next gathering starts clean. The depth is already zero, so
    // `record` below pushes the step instead of gathering it again.
    OperationChain undo = std::exchange(gatheredUndo_, {});
    OperationChain redo = std::exchange(gatheredRedo_, {});
    if (!keep) return runRollingBack(undo, redo);
    if (!redo.empty()) record(std::move(undo), std::move(redo), std::move(description));
    return true;
}

void TimelineUndoManager::removeAllEntries() {
    undoStack_.clear();
    // Reset by hand because no pop helper ran. Command numbers keep rising, so later steps never
    // match a cleared command.
    undoCommands_ = 0;
    changed_.emit(Property::undoStack);
    redoStack_.clear();
    changed_.emit(Property::redoStack);
    setFlag(canUndo_, false, Property::canUndo);
    setFlag(canRedo_, false, Property::canRedo);
    history_.emit(HistoryEvent::cleared);
}

EditOutcome TimelineUndoManager::undo() { return step(Direction::undo); }
EditOutcome TimelineUndoManager::redo() { return step(Direction::redo); }

EditOutcome TimelineUndoManager::step(Direction direction) {
    const bool undoing = direction == Direction::undo;
    auto& from = undoing ? undoStack_ : redoStack_;
    if (from.empty())
        return EditOutcome::refused(RefusalKind::nothingToStep, undoing ? "Nothing to undo" : "Nothing to redo");

    UndoEntry entry;
    if (undoing) {
        entry = popNewestUndo();
    } else {
        entry = std::move(redoStack_.back());
        redoStack_.pop_back();
    }
    changed_.emit(undoing ? Property::undoStack : Property::redoStack);

    // Both references point into `entry`, so it may be moved to the other stack only after the
    // chain has run.
    const OperationChain& chain = undoing ? entry.undo : entry.redo;
    const OperationChain& inverse = undoing ? entry.redo : entry.undo;
    const bool succeeded = runRollingBack(chain, inverse);
    EditOutcome outcome;
    if (succeeded) {
        if (undoing) redoStack_.push_back(std::move(entry));
        else pushUndo(std::move(entry));
        changed_.emit(undoing ? Property::redoStack : Property::undoStack);
    } else {
        outcome = EditOutcome::notPossible(std::string(undoing ? "Undo" : "Redo") + " of \"" + entry.description +
                                           "\" could not be carried out; the step is gone from the history");
    }
    // A failed entry stays dropped, so only the stack it came from can have changed its emptiness.
    setFlag(canUndo_, !undoStack_.empty(), Property::canUndo);
    setFlag(canRedo_, !redoStack_.empty(), Property::canRedo);
    // Runs after a failed chain too, once stacks and flags are settled and before `history_`
    // listeners hear of the step.
    if (afterChainRan_) afterChainRan_();
    history_.emit(!succeeded ? HistoryEvent::failed : undoing ? HistoryEvent::undone : HistoryEvent::redone);
    return outcome;
}

std::optional<std::string> TimelineUndoManager::undoDescription() const {
    if (undoStack_.empty()) return std::nullopt;
    return undoStack_.back().description;
}

std::optional<std::string> TimelineUndoManager::redoDescription() const {
    if (redoStack_.empty()) return std::nullopt;
    return redoStack_.back().description;
}

void TimelineUndoManager::setFlag(bool& flag, bool value, Property property) {
    if (storeReportingChange(flag, value)) changed_.emit(property);
}

}  // namespace TimelineKit
