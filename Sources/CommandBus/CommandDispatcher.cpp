/*
 * Runs commands through their handlers and keeps the undo and redo stacks. dispatch, undo and redo
 * first move to the executor and return to it after awaiting a hook or handler, while methods such
 * as beginUndoGroup assert that they are called there, so the state has no lock. Other work can
 * run while a step is suspended, which is why steps copy the middleware list, hold the handler by
 * shared pointer and take an entry off its stack before waiting. dispatch leads from hooks through
 * validation and execution to record; undo runs an entry's inverse, redo its command.
 */
#include "CommandBus/CommandDispatcher.h"

#include <cassert>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace CommandBus {
namespace {

using Platform::Core::Executor;
using Platform::Core::Task;

// Continues on `executor`, without a hop when already there.
struct ContinueOn {
    Executor& executor;
    bool await_ready() const { return executor.isCurrent(); }
    void await_suspend(std::coroutine_handle<> awaiting) {
        executor.post([awaiting] { awaiting.resume(); });
    }
    void await_resume() const noexcept {}
};

// Awaits `work` (a hook or a handler that may have moved to another thread) and continues on
// `executor` before giving its result or rethrowing its error there.
template <class T>
Task<T> awaitThenReturnTo(Executor& executor, Task<T> work) {
    // co_await is not allowed inside a catch handler, so the error is parked here, the hop happens
    // on success and failure alike, and it is rethrown on the executor.
    std::exception_ptr failure;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    try {
        if constexpr (std::is_void_v<T>) co_await std::move(work);
        else value.emplace(co_await std::move(work));
    } catch (...) {
        failure = std::current_exception();
    }
    co_await ContinueOn{executor};
    if (failure) std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>) co_return std::move(*value);
}

void requireCommand(const AnyCommand& command, const char* operation) {
    if (!command) throw std::invalid_argument(std::string(operation) + " needs a command.");
}

// A handler's refusal as the result carries it: a CommandError as it is, any other error as `code` with
// its text. What is not an error object at all is no refusal and is rethrown.
CommandError asCommandError(const std::exception_ptr& failure, CommandError::Code code) {
    try {
        std::rethrow_exception(failure);
    } catch (const CommandError& error) {
        return error;
    } catch (const std::exception& error) {
        return CommandError(code, error.what());
    }
}

}  // namespace

CommandDispatcher::CommandDispatcher(std::size_t maxUndoLevels, Executor& executor)
    : maxUndoLevels_(maxUndoLevels), executor_(executor) {}

// Counted from the first step on the executor until the task's body ends (whatever way it ends); the
// idle action goes out when the last one ends.
class CommandDispatcher::InFlight {
public:
    explicit InFlight(CommandDispatcher& dispatcher) : dispatcher_(dispatcher) { ++dispatcher_.tasksInFlight_; }
    ~InFlight() {
        // Exchanging the action for null makes it run once, and posting it keeps it out of the
        // destructor, where the finishing coroutine is still being torn down.
        if (--dispatcher_.tasksInFlight_ == 0 && dispatcher_.whenIdle_)
            dispatcher_.executor_.post(std::exchange(dispatcher_.whenIdle_, nullptr));
    }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    CommandDispatcher& dispatcher_;
};

void CommandDispatcher::removeAllHandlers() {
    requireExecutorThread();
    handlers_.clear();
    middlewares_.clear();
}

void CommandDispatcher::whenIdle(std::function<void()> action) {
    requireExecutorThread();
    if (tasksInFlight_ == 0) {
        executor_.post(std::move(action));
        return;
    }
    whenIdle_ = std::move(action);
}

void CommandDispatcher::addMiddleware(std::shared_ptr<CommandMiddleware> middleware) {
    requireExecutorThread();
    middlewares_.push_back(std::move(middleware));
}

void CommandDispatcher::storeHandler(std::string typeIdentifier, std::shared_ptr<ErasedCommandHandler> handler) {
    requireExecutorThread();
    handlers_.insert_or_assign(std::move(typeIdentifier), std::move(handler));
}

std::shared_ptr<ErasedCommandHandler> CommandDispatcher::handlerFor(std::string_view typeIdentifier) const {
    auto found = handlers_.find(typeIdentifier);
    return found == handlers_.end() ? nullptr : found->second;
}

Task<CommandResult> CommandDispatcher::dispatch(AnyCommand command) {
    requireCommand(command, "dispatch");
    co_await ContinueOn{executor_};
    // Created after the hop, so the count changes on the executor, and before the first exit, so
    // every later way out of the body lowers it again.
    const InFlight inFlight(*this);
    const std::string typeIdentifier(command->typeIdentifier());

    // A hook may suspend while addMiddleware appends to the list, which could move the elements
    // under the loop; the copy also keeps the hooks alive.
    const auto chainBefore = middlewares_;
    for (const auto& middleware : chainBefore) {
        if (!co_await awaitThenReturnTo(executor_, middleware->beforeExecute(command)))
            co_return CommandResult::failure(CommandError::executionFailed("Aborted by middleware"));
    }

    const auto handler = handlerFor(typeIdentifier);
    if (!handler)
        co_return CommandResult::failure(
            CommandError::handlerNotFound("No handler registered for command type: " + typeIdentifier));
    std::optional<CommandError> refusal;
    try {
        handler->validate(command);
    } catch (...) {
        refusal = asCommandError(std::current_exception(), CommandError::Code::validationFailed);
    }
    if (refusal) co_return CommandResult::failure(std::move(*refusal));

    // Goes out once validation has passed. If execution then fails, no executed event follows, so
    // listeners can't count on pairs.
    historyEvents_.emit(HistoryEvent::executing, command, false);
    AnyCommand inverse;
    std::exception_ptr failure;
    try {
        inverse = co_await awaitThenReturnTo(executor_, handler->execute(command));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_return CommandResult::failure(asCommandError(failure, CommandError::Code::executionFailed));

    // Recording needs both a true isMutating and an inverse. record may still answer false, when
    // it merged the command into the newest entry, and the event passes that on.
    bool recorded = command->isMutating() && inverse;
    if (recorded) recorded = record(command, std::move(inverse));
    historyEvents_.emit(HistoryEvent::executed, command, recorded);

    // Copied anew, so a middleware added during execution gets afterExecute without having seen
    // beforeExecute.
    const auto chainAfter = middlewares_;
    for (const auto& middleware : chainAfter)
        co_await awaitThenReturnTo(executor_, middleware->afterExecute(command, CommandResult::success()));
    co_return CommandResult::success();
}

bool CommandDispatcher::record(const AnyCommand& command, AnyCommand inverse) {
    // Commands of one type in an open group share an entry, which keeps its first inverse and
    // takes the latest command: setting 10 to 12 and then to 15 leaves an inverse back to 10 and a
    // command to 15, so one undo reverts the whole gesture. With undone steps waiting, a new entry
    // is made instead, which clears them.
    if (openGroup_ != 0 && redoStack_.empty() && !undoStack_.empty()) {
        auto& newest = undoStack_.back();
        if (newest.group == openGroup_ && newest.command->typeIdentifier() == command->typeIdentifier()) {
            newest.command = command;
            newest.timestamp = std::chrono::system_clock::now();
            return false;
        }
    }
    // Measured before the push: with a limit of 3 and 3 entries, the push makes 4 and the oldest
    // is dropped. With a limit of 0 the new entry itself goes.
    const bool wasFull = undoStack_.size() >= maxUndoLevels_;
    undoStack_.push_back(UndoEntry{command, std::move(inverse), command->undoDescription(),
                                   std::chrono::system_clock::now(), openGroup_});
    if (wasFull) undoStack_.pop_front();
    redoStack_.clear();
    return true;
}

std::uint64_t CommandDispatcher::beginUndoGroup() {
    requireExecutorThread();
    openGroup_ = ++lastGroup_;
    return openGroup_;
}

void CommandDispatcher::endUndoGroup(std::uint64_t group) {
    requireExecutorThread();
    // A late end is ignored: after groups 1 and 2 were begun, ending 1 leaves 2 open.
    if (group == openGroup_) openGroup_ = 0;
}

Task<HistoryStepResult> CommandDispatcher::undo() {
    co_await ContinueOn{executor_};
    const InFlight inFlight(*this);
    if (undoStack_.empty()) co_return HistoryStepResult::nothingToStep();
    // Taken off before the await, so a second undo arriving meanwhile gets the next entry. A step
    // that fails does not return to either stack.
    UndoEntry entry = std::move(undoStack_.back());
    undoStack_.pop_back();

    // Never null, since dispatch records only commands with an inverse and redo replaces it only
    // with another.
    const std::string typeIdentifier(entry.inverse->typeIdentifier());
    const auto handler = handlerFor(typeIdentifier);
    if (!handler)
        co_return HistoryStepResult::failed(
            CommandError::undoFailed("No handler registered for inverse command type: " + typeIdentifier));
    std::exception_ptr failure;
    try {
        handler->validate(entry.inverse);
        co_await awaitThenReturnTo(executor_, handler->execute(entry.inverse));  // what it returns is not needed
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_return HistoryStepResult::failed(asCommandError(failure, CommandError::Code::undoFailed));

    // Saved first, because the entry is moved from before the event needs its command.
    const AnyCommand undone = entry.command;
    redoStack_.push_back(std::move(entry));
    historyEvents_.emit(HistoryEvent::undone, undone, false);
    co_return HistoryStepResult::stepped();
}

Task<HistoryStepResult> CommandDispatcher::redo() {
    co_await ContinueOn{executor_};
    const InFlight inFlight(*this);
    if (redoStack_.empty()) co_return HistoryStepResult::nothingToStep();
    UndoEntry entry = std::move(redoStack_.back());
    redoStack_.pop_back();

    const std::string typeIdentifier(entry.command->typeIdentifier());
    const auto handler = handlerFor(typeIdentifier);
    if (!handler)
        co_return HistoryStepResult::failed(
            CommandError::undoFailed("No handler registered for command type: " + typeIdentifier));
    AnyCommand inverse;
    std::exception_ptr failure;
    try {
        handler->validate(entry.command);
        inverse = co_await awaitThenReturnTo(executor_, handler->execute(entry.command));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_return HistoryStepResult::failed(asCommandError(failure, CommandError::Code::undoFailed));

    // The fresh inverse matches the state the command just met; without one the old inverse stays,
    // so the entry can still be undone.
    if (inverse) entry.inverse = std::move(inverse);
    entry.timestamp = std::chrono::system_clock::now();
    entry.group = 0;  // a redone step never takes more of a gesture
    const AnyCommand redone = entry.command;
    // Pushed directly, because record would clear the redo entries still waiting.
    undoStack_.push_back(std::move(entry));
    historyEvents_.emit(HistoryEvent::redone, redone, false);
    co_return HistoryStepResult::stepped();
}

bool CommandDispatcher::moveNewestUndoEntryToRedo() {
    requireExecutorThread();
    if (undoStack_.empty()) return false;
    // Moves the bookkeeping alone: no handler runs and no event goes out, so the document is left
    // as it is.
    redoStack_.push_back(std::move(undoStack_.back()));
    undoStack_.pop_back();
    return true;
}

bool CommandDispatcher::moveNewestRedoEntryToUndo() {
    requireExecutorThread();
    if (redoStack_.empty()) return false;
    redoStack_.back().timestamp = std::chrono::system_clock::now();
    undoStack_.push_back(std::move(redoStack_.back()));
    redoStack_.pop_back();
    return true;
}

bool CommandDispatcher::canUndo() const {
    requireExecutorThread();
    return !undoStack_.empty();
}

bool CommandDispatcher::canRedo() const {
    requireExecutorThread();
    return !redoStack_.empty();
}

std::optional<std::string> CommandDispatcher::undoDescription() const {
    requireExecutorThread();
    if (undoStack_.empty()) return std::nullopt;
    return undoStack_.back().description;
}

std::optional<std::string> CommandDispatcher::redoDescription() const {
    requireExecutorThread();
    if (redoStack_.empty()) return std::nullopt;
    return redoStack_.back().description;
}

std::vector<CommandDispatcher::UndoEntry> CommandDispatcher::undoEntries() const {
    requireExecutorThread();
    return {undoStack_.begin(), undoStack_.end()};
}

std::vector<CommandDispatcher::UndoEntry> CommandDispatcher::redoEntries() const {
    requireExecutorThread();
    return redoStack_;
}

void CommandDispatcher::requireExecutorThread() const {
    // assert disappears when NDEBUG is defined, so in such builds keeping to the executor is up to
    // the caller.
    assert(executor_.isCurrent() && "the command dispatcher's state belongs to its executor");
}

}  // namespace CommandBus
