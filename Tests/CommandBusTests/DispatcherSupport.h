#pragma once
// Handlers, middlewares and a run loop fixture for the dispatcher tests.

#include "TestCommands.h"

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandHandler.h"
#include "CommandBus/CommandMiddleware.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/ThreadPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace CommandBusTests {

using CommandBus::AnyCommand;
using Platform::Core::Task;
using Events = std::vector<std::string>;

/// The "document" the level commands change; touched on the main executor only.
struct LevelModel {
    std::int64_t level = 0;
    std::vector<std::int64_t> applied;
};

class LevelHandler final : public CommandBus::CommandHandler<SetLevelCommand> {
public:
    LevelHandler(LevelModel& model, Events& events) : model_(model), events_(events) {}

    bool failValidation = false;
    bool failExecution = false;
    /// Fail with a plain std::runtime_error instead of a CommandError.
    bool failWithPlainError = false;
    bool returnInverse = true;
    /// When set, execution waits on a worker of this pool (for `gate`, when valid) before applying;
    /// only for the level `onlyLevel` when that is set.
    Platform::Core::ThreadPool* worker = nullptr;
    std::optional<std::int64_t> onlyLevel;
    std::shared_future<void> gate;
    /// Finish on the worker instead of the main executor, as a careless handler would.
    bool endOnWorker = false;
    int executionsStarted = 0;

    void validate(const SetLevelCommand& command) override {
        events_.push_back("validate");
        if (failValidation && failWithPlainError) throw std::runtime_error("plain refusal");
        if (failValidation)
            throw CommandBus::CommandError::validationFailed("Level refused: " + std::to_string(command.level));
    }

    Task<AnyCommand> execute(const SetLevelCommand& command) override {
        events_.push_back("execute");
        ++executionsStarted;
        auto* pool = !onlyLevel || *onlyLevel == command.level ? worker : nullptr;
        if (pool) {
            co_await Platform::Core::resumeOn(*pool);
            if (gate.valid() && gate.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
                throw std::runtime_error("the gate never opened");
            co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
        }
        if (failExecution && failWithPlainError) throw std::runtime_error("plain failure");
        if (failExecution) throw CommandBus::CommandError::executionFailed("Level failed");
        const std::int64_t previous = model_.level;
        model_.level = command.level;
        model_.applied.push_back(command.level);
        const bool inverse = returnInverse;
        if (pool && endOnWorker) co_await Platform::Core::resumeOn(*pool);
        co_return inverse ? CommandBus::makeCommand(SetLevelCommand(previous)) : nullptr;
    }

private:
    LevelModel& model_;
    Events& events_;
};

class MarkHandler final : public CommandBus::CommandHandler<MarkCommand> {
public:
    void validate(const MarkCommand&) override {}
    Task<AnyCommand> execute(const MarkCommand&) override { co_return CommandBus::makeCommand(UnmarkCommand()); }
};

class RecordingMiddleware final : public CommandBus::CommandMiddleware {
public:
    RecordingMiddleware(std::string name, bool answer, Events& events)
        : name_(std::move(name)), answer_(answer), events_(events) {}

    /// After-hooks that did not run on the main executor.
    int afterHooksOffMain = 0;

    Task<bool> beforeExecute(AnyCommand) override {
        events_.push_back("before:" + name_);
        co_return answer_;
    }
    Task<void> afterExecute(AnyCommand, CommandBus::CommandResult result) override {
        if (!Platform::Core::isOnMainExecutor()) ++afterHooksOffMain;
        events_.push_back("after:" + name_ +
                          (result.kind() == CommandBus::CommandResult::Kind::success ? "" : " (not success)"));
        co_return;
    }

private:
    std::string name_;
    bool answer_;
    Events& events_;
};

/// A run loop installed as the main executor, a dispatcher on it and the level handler registered.
class DispatcherTest : public ::testing::Test {
protected:
    Platform::Core::RunLoop loop;
    Platform::Core::MainExecutorScope mainScope{loop};
    LevelModel model;
    Events events;
    std::shared_ptr<LevelHandler> levels = std::make_shared<LevelHandler>(model, events);

    std::unique_ptr<CommandBus::CommandDispatcher> makeDispatcher(std::size_t maxUndoLevels = 200) {
        auto dispatcher = std::make_unique<CommandBus::CommandDispatcher>(maxUndoLevels);
        dispatcher->registerHandler(levels);
        return dispatcher;
    }

    template <class T>
    T run(Task<T> task) {
        return Platform::Core::runUntilComplete(loop, std::move(task), std::chrono::seconds(30));
    }

    CommandBus::CommandResult dispatchLevel(CommandBus::CommandDispatcher& dispatcher, std::int64_t level,
                                            bool mutating = true) {
        return run(dispatcher.dispatch(CommandBus::makeCommand(SetLevelCommand(level, mutating))));
    }
};

/// Runs `task` on the loop without waiting for it; the outcome lands in `done` and `failure`.
template <class T>
Task<void> recordOutcome(Task<T> task, bool& done, std::exception_ptr& failure) {
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    done = true;
}

}  // namespace CommandBusTests
