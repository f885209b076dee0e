#include "TimelineKit/TimelineUndoManager.h"

#include <utility>

namespace TimelineKit {

TimelineUndoManager::TimelineUndoManager(std::function<void()> afterChainRan)
    : afterChainRan_(std::move(afterChainRan)) {}

void TimelineUndoManager::record(OperationChain undo, OperationChain redo, std::string description) {
    if (gatheringDepth_ > 0) {
        // Pairwise as each edit built its own: redo steps after the earlier ones, undo steps before them.
        appendOperation(gatheredRedo_, redo);
        prependOperation(gatheredUndo_, undo);
        return;
    }
    undoStack_.push_back(
        UndoEntry{std::move(undo), std::move(redo), std::move(description), std::chrono::system_clock::now()});
    changed_.emit(Property::undoStack);
    redoStack_.clear();
    changed_.emit(Property::redoStack);
    if (static_cast<std::int64_t>(undoStack_.size()) > maxUndoLevels_) {
        undoStack_.pop_front();
        changed_.emit(Property::undoStack);
    }
    setFlag(canUndo_, true, Property::canUndo);
    setFlag(canRedo_, false, Property::canRedo);
    history_.emit(HistoryEvent::recorded);
}

void TimelineUndoManager::beginGathering() { ++gatheringDepth_; }

bool TimelineUndoManager::endGathering(std::string description, bool keep) {
    if (gatheringDepth_ == 0 || --gatheringDepth_ > 0) return true;
    OperationChain undo = std::exchange(gatheredUndo_, {});
    OperationChain redo = std::exchange(gatheredRedo_, {});
    if (!keep) return runRollingBack(undo, redo);
    if (!redo.empty()) record(std::move(undo), std::move(redo), std::move(description));
    return true;
}

void TimelineUndoManager::removeAllEntries() {
    undoStack_.clear();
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
    auto& to = undoing ? redoStack_ : undoStack_;
    if (from.empty())
        return EditOutcome::refused(RefusalKind::nothingToStep, undoing ? "Nothing to undo" : "Nothing to redo");

    UndoEntry entry = std::move(from.back());
    from.pop_back();
    changed_.emit(undoing ? Property::undoStack : Property::redoStack);

    const OperationChain& chain = undoing ? entry.undo : entry.redo;
    const OperationChain& inverse = undoing ? entry.redo : entry.undo;
    const bool succeeded = runRollingBack(chain, inverse);
    EditOutcome outcome;
    if (succeeded) {
        to.push_back(std::move(entry));
        changed_.emit(undoing ? Property::redoStack : Property::undoStack);
    } else {
        outcome = EditOutcome::notPossible(std::string(undoing ? "Undo" : "Redo") + " of \"" + entry.description +
                                           "\" could not be carried out; the step is gone from the history");
    }
    // A failed entry stays dropped, so only the stack it came from can have changed its emptiness.
    setFlag(canUndo_, !undoStack_.empty(), Property::canUndo);
    setFlag(canRedo_, !redoStack_.empty(), Property::canRedo);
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
