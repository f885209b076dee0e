#include "OrvantaAPI/Facades/UndoCoordinator.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace OrvantaAPI {

using CommandBus::HistoryStepResult;
namespace {

// Sets a flag for the life of a scope (also across a suspension inside a coroutine).
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = previous_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool previous_;
};

}  // namespace

UndoCoordinator::UndoCoordinator(CommandBus::CommandDispatcher& dispatcher, TimelineKit::TimelineModel& timeline,
                                 std::size_t maxSteps)
    : dispatcher_(dispatcher), timeline_(timeline), maxSteps_(maxSteps) {
    timeline_.undoManager().setLimitKeptByOwner(true);
    untrackedTimelineSteps_ = timeline_.undoManager().undoStack().size();
    timelineConnection_ = timeline_.undoManager().history().connect(
        [this](TimelineKit::TimelineUndoManager::HistoryEvent event) { onTimelineHistory(event); });
    dispatcherConnection_ = dispatcher_.historyEvents().connect(
        [this](CommandBus::CommandDispatcher::HistoryEvent event, const CommandBus::AnyCommand& command,
               bool recorded) { onDispatcherHistory(event, command, recorded); });
}

UndoCoordinator::~UndoCoordinator() { timeline_.undoManager().setLimitKeptByOwner(false); }

std::optional<std::string> UndoCoordinator::undoDescription() const {
    if (undo_.empty()) return std::nullopt;
    return undo_.back().description;
}

std::optional<std::string> UndoCoordinator::redoDescription() const {
    if (redo_.empty()) return std::nullopt;
    return redo_.back().description;
}

Platform::Core::Task<HistoryStepResult> UndoCoordinator::undo() { return step(Direction::undo); }
Platform::Core::Task<HistoryStepResult> UndoCoordinator::redo() { return step(Direction::redo); }

Platform::Core::Task<HistoryStepResult> UndoCoordinator::step(Direction direction) {
    const bool undoing = direction == Direction::undo;
    auto& from = undoing ? undo_ : redo_;
    if (from.empty()) co_return HistoryStepResult::nothingToStep();
    Step taken = std::move(from.back());
    from.pop_back();

    if (taken.timelineSteps > 0) {
        auto ran = runTimelineSteps(taken, direction);
        if (!ran) {
            // The failed timeline step is gone; what is left of the step stays where it was. With no timeline
            // part left, a dispatcher entry stays as a step of its own: its handler checks the state again.
            if (taken.timelineSteps > 0 || taken.commandEntry) from.push_back(std::move(taken));
            changed_.emit();
            co_return HistoryStepResult::failed(CommandBus::CommandError::undoFailed(ran.reason()));
        }
        if (taken.commandEntry) {
            FlagScope driving(drivingDispatcher_);
            if (undoing) dispatcher_.moveNewestUndoEntryToRedo();
            else dispatcher_.moveNewestRedoEntryToUndo();
        }
    } else {
        HistoryStepResult ran = HistoryStepResult::nothingToStep();
        {
            FlagScope driving(drivingDispatcher_);
            // The task lives in a named local: g++ 12 mishandles a temporary task awaited inside a conditional.
            auto stepping = undoing ? dispatcher_.undo() : dispatcher_.redo();
            ran = co_await std::move(stepping);
        }
        if (!ran) {
            // The dispatcher dropped its entry (or had none left): so does the step.
            changed_.emit();
            if (ran.isFailure()) co_return ran;
            co_return HistoryStepResult::failed(CommandBus::CommandError::undoFailed(
                "The step \"" + taken.description + "\" was no longer in the command history"));
        }
    }
    (undoing ? redo_ : undo_).push_back(std::move(taken));
    changed_.emit();
    co_return HistoryStepResult::stepped();
}

TimelineKit::EditOutcome UndoCoordinator::runTimelineSteps(Step& step, Direction direction) {
    auto& manager = timeline_.undoManager();
    FlagScope driving(drivingTimeline_);
    const bool undoing = direction == Direction::undo;
    for (std::size_t done = 0; done < step.timelineSteps; ++done) {
        auto ran = undoing ? manager.undo() : manager.redo();
        if (ran) continue;
        // Put back the parts that ran, so the step is either whole or (minus the failed part) untouched.
        for (std::size_t back = 0; back < done; ++back) {
            if (undoing) manager.redo();
            else manager.undo();
        }
        step.timelineSteps -= 1;
        return ran;
    }
    return {};
}

void UndoCoordinator::onTimelineHistory(TimelineKit::TimelineUndoManager::HistoryEvent event) {
    using Event = TimelineKit::TimelineUndoManager::HistoryEvent;
    if (drivingTimeline_) return;
    switch (event) {
    case Event::recorded:
        push(Step{.timelineSteps = 1,
                  .commandEntry = false,
                  .description = timeline_.undoManager().undoDescription().value_or(""),
                  .serial = 0});
        return;
    case Event::undone:
        takeOverOutsideStep(Direction::undo);
        return;
    case Event::redone:
        takeOverOutsideStep(Direction::redo);
        return;
    case Event::failed:
    case Event::cleared:
        reset();
        return;
    }
}

void UndoCoordinator::onDispatcherHistory(CommandBus::CommandDispatcher::HistoryEvent event,
                                          const CommandBus::AnyCommand& command, bool recorded) {
    using Event = CommandBus::CommandDispatcher::HistoryEvent;
    switch (event) {
    case Event::executing:
        executing_ = command.get();
        executingAfter_ = nextSerial_ - 1;
        return;
    case Event::executed: {
        if (command.get() != executing_) {
            // Another dispatch ran in between: its timeline steps cannot be told apart, keep them separate.
            if (recorded)
                push(Step{.timelineSteps = 0, .commandEntry = true, .description = command->undoDescription()});
            return;
        }
        executing_ = nullptr;
        // The timeline steps this command's handler caused are the newest plain timeline steps after the mark.
        // The limit waited for them to become one step.
        struct KeepLimitAfter {
            UndoCoordinator& coordinator;
            ~KeepLimitAfter() { coordinator.keepLimit(); }
        } keepLimitAfter{*this};
        std::size_t first = undo_.size();
        std::size_t timelineSteps = 0;
        while (first > 0 && undo_[first - 1].serial > executingAfter_ && !undo_[first - 1].commandEntry) {
            --first;
            timelineSteps += undo_[first].timelineSteps;
        }
        const std::size_t caused = undo_.size() - first;
        if (!recorded && caused < 2) return;  // one timeline step keeps the timeline's own description
        undo_.erase(undo_.begin() + static_cast<std::ptrdiff_t>(first), undo_.end());
        push(Step{.timelineSteps = timelineSteps, .commandEntry = recorded, .description = command->undoDescription()});
        return;
    }
    case Event::undone:
    case Event::redone:
        if (!drivingDispatcher_) reset();  // someone else moved the dispatcher's stacks
        return;
    }
}

std::uint64_t UndoCoordinator::beginJoinedStep() {
    joiningAfter_ = nextSerial_ - 1;
    join_ = ++lastJoin_;
    return join_;
}

void UndoCoordinator::endJoinedStep(std::uint64_t token, std::string description) {
    if (token != join_ || !joiningAfter_) return;
    const std::uint64_t mark = *std::exchange(joiningAfter_, std::nullopt);
    std::size_t first = undo_.size();
    std::size_t timelineSteps = 0;
    while (first > 0 && undo_[first - 1].serial > mark) {
        if (undo_[first - 1].commandEntry) {
            keepLimit();
            return;
        }
        --first;
        timelineSteps += undo_[first].timelineSteps;
    }
    if (undo_.size() - first >= 2) {
        undo_.erase(undo_.begin() + static_cast<std::ptrdiff_t>(first), undo_.end());
        push(Step{.timelineSteps = timelineSteps, .commandEntry = false, .description = std::move(description)});
        return;
    }
    keepLimit();
}

void UndoCoordinator::takeOverOutsideStep(Direction direction) {
    const bool undoing = direction == Direction::undo;
    auto& from = undoing ? undo_ : redo_;
    if (from.empty() || from.back().timelineSteps != 1) {
        reset();
        return;
    }
    Step taken = std::move(from.back());
    from.pop_back();
    if (taken.commandEntry) {
        FlagScope driving(drivingDispatcher_);
        if (undoing) dispatcher_.moveNewestUndoEntryToRedo();
        else dispatcher_.moveNewestRedoEntryToUndo();
    }
    (undoing ? redo_ : undo_).push_back(std::move(taken));
    changed_.emit();
}

void UndoCoordinator::push(Step step) {
    step.serial = nextSerial_++;
    undo_.push_back(std::move(step));
    redo_.clear();
    keepLimit();
    changed_.emit();
}

bool UndoCoordinator::dispatchRunning() {
    // A dispatch that failed reports no end: once none is in flight, its mark is stale.
    if (executing_ && dispatcher_.tasksInFlight() == 0) executing_ = nullptr;
    return executing_ != nullptr;
}

void UndoCoordinator::keepLimit() {
    // The steps a running dispatch or a gesture being joined caused so far count as the one step they will be
    // joined into.
    std::optional<std::uint64_t> pendingAfter = joiningAfter_;
    if (dispatchRunning()) pendingAfter = std::min(pendingAfter.value_or(executingAfter_), executingAfter_);
    std::size_t running = 0;
    if (pendingAfter) {
        while (running < undo_.size() && undo_[undo_.size() - 1 - running].serial > *pendingAfter &&
               !undo_[undo_.size() - 1 - running].commandEntry)
            ++running;
    }
    const auto kept = [&] { return untrackedTimelineSteps_ + undo_.size() - running + (running > 0 ? 1 : 0); };
    auto& manager = timeline_.undoManager();
    std::size_t forget = 0;
    while (kept() > maxSteps_ && untrackedTimelineSteps_ > 0) {
        --untrackedTimelineSteps_;
        ++forget;
    }
    while (kept() > maxSteps_ && undo_.size() > running) {
        forget += undo_.front().timelineSteps;
        undo_.pop_front();
    }
    manager.dropOldest(forget);
}

void UndoCoordinator::reset() {
    undo_.clear();
    redo_.clear();
    executing_ = nullptr;
    // What the timeline still holds is no longer tracked; it counts against the limit until it is forgotten.
    untrackedTimelineSteps_ = timeline_.undoManager().undoStack().size();
    keepLimit();
    changed_.emit();
}

}  // namespace OrvantaAPI
