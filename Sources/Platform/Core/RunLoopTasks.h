#pragma once
// Running a task to completion on the calling thread's RunLoop: what tests and headless tools use for
// work that lives on the main executor (where `syncWait` would wait forever).

#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Task.h"

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace Platform::Core {

namespace detail {

template <class T>
struct LoopCompletion {
    bool finished = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr exception;
};

// Records the outcome on the loop's thread, so the loop reads it without a data race. The state is
// shared so that a task abandoned after a timeout never writes to a dead frame.
template <class T>
DetachedCoroutine driveOnLoop(RunLoop& loop, Task<T> task, std::shared_ptr<LoopCompletion<T>> completion) {
    std::exception_ptr exception;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            value.emplace(true);
        } else {
            value.emplace(co_await std::move(task));
        }
    } catch (...) {
        exception = std::current_exception();
    }
    if (!loop.isCurrent()) co_await resumeOn(loop);
    completion->value = std::move(value);
    completion->exception = exception;
    completion->finished = true;
}

}  // namespace detail

/// Starts `task` on the calling thread, which must be `loop`'s thread, and runs the loop until the task
/// finishes; returns its result or rethrows its exception. Throws std::runtime_error when the task has
/// not finished within `timeout`.
template <class T>
T runUntilComplete(RunLoop& loop, Task<T> task,
                   std::chrono::steady_clock::duration timeout = std::chrono::seconds(60)) {
    auto completion = std::make_shared<detail::LoopCompletion<T>>();
    if (!loop.isCurrent()) throw std::logic_error("runUntilComplete must be called on the loop's thread.");
    detail::driveOnLoop(loop, std::move(task), completion);
    // The outcome is recorded by a job on the loop: nothing to poll for.
    if (!loop.runJobsUntil([&] { return completion->finished; }, timeout))
        throw std::runtime_error("The task did not finish in time.");
    if (completion->exception) std::rethrow_exception(completion->exception);
    if constexpr (!std::is_void_v<T>) return std::move(*completion->value);
}

}  // namespace Platform::Core
