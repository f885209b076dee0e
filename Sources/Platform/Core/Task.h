#pragma once
// The one asynchronous task type: a C++20 coroutine returning `Task<T>` (or `Task<>` for no value).
//
// - Lazy: the body starts only when the task is awaited (`co_await std::move(task)`), passed to
//   `syncWait` or given to `spawn`. A task is awaited at most once; it owns its coroutine frame and
//   destroys it when the Task object goes away, so never destroy a task that is still running.
// - An exception thrown in the body propagates to the awaiter.
// - `co_await resumeOn(executor)` continues the current task on `executor`; the executor must outlive
//   the hop and still be serving jobs (a hop whose job is discarded never resumes, and the frames
//   waiting on it are never freed).
// - An awaited task that finishes without suspending lets its awaiter continue in place, so loops over
//   synchronous tasks do not grow the stack (symmetric transfer alone would rely on the compiler
//   turning it into a tail call, which unoptimised builds do not).
// - `syncWait(task)` runs a task from plain code and blocks the calling thread until it finishes: never
//   call it on an executor the task needs (on the main executor's thread for a task that hops back to
//   the main executor it waits forever).
// - `spawn(executor, task)` starts fire-and-forget work on `executor`; its frame frees itself when done.
//   An exception escaping a spawned task terminates the program: catch inside the task.
//
// Capturing lambdas that are coroutines keep only a reference to the lambda object: keep the lambda
// alive until its task finishes, or pass what the body needs as parameters (copied into the frame).

#include "Platform/Core/Executor.h"

#include <atomic>
#include <coroutine>
#include <exception>
#include <latch>
#include <optional>
#include <type_traits>
#include <utility>

namespace Platform::Core {

template <class T = void>
class Task;

namespace detail {

class TaskPromiseBase {
public:
    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> finished) noexcept {
            TaskPromiseBase& promise = finished.promise();
            // Second to arrive: the awaiter has suspended and waits for us to resume it.
            if (promise.handoff_.exchange(true, std::memory_order_acq_rel)) return promise.continuation_;
            // First: the awaiter is still inside its await_suspend and will carry on by itself.
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void unhandled_exception() noexcept { exception_ = std::current_exception(); }

    void setContinuation(std::coroutine_handle<> awaiting) noexcept { continuation_ = awaiting; }
    /// Called by the awaiter once the started task has returned control: true when the task is still
    /// running and will resume the awaiter when it finishes, false when it has already finished.
    bool awaiterMustSuspend() noexcept { return !handoff_.exchange(true, std::memory_order_acq_rel); }

protected:
    void rethrowIfFailed() const {
        if (exception_) std::rethrow_exception(exception_);
    }

private:
    std::coroutine_handle<> continuation_;
    std::exception_ptr exception_;
    // Set by whichever comes first of the task finishing and its awaiter getting ready to suspend;
    // the second one to arrive knows the other is done and decides who continues.
    std::atomic<bool> handoff_{false};
};

template <class T>
class TaskPromise final : public TaskPromiseBase {
public:
    Task<T> get_return_object() noexcept;
    void return_value(T value) { value_.emplace(std::move(value)); }
    T takeResult() {
        rethrowIfFailed();
        return std::move(*value_);
    }

private:
    std::optional<T> value_;
};

template <>
class TaskPromise<void> final : public TaskPromiseBase {
public:
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
    void takeResult() const { rethrowIfFailed(); }
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
    static_assert(!std::is_reference_v<T>, "Task results are values; return a pointer or reference_wrapper instead.");

public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    /// An empty task (nothing to await); useful only as a placeholder to assign to.
    Task() = default;
    explicit Task(Handle handle) noexcept : handle_(handle) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { destroy(); }

    bool isEmpty() const noexcept { return !handle_; }

    struct Awaiter {
        Handle handle;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> awaiting) noexcept {
            handle.promise().setContinuation(awaiting);
            handle.resume();
            return handle.promise().awaiterMustSuspend();
        }
        T await_resume() { return handle.promise().takeResult(); }
    };
    /// Starts the task and suspends the awaiter until it finishes; gives its result or rethrows.
    Awaiter operator co_await() && noexcept { return Awaiter{handle_}; }
    Awaiter operator co_await() & noexcept { return Awaiter{handle_}; }

private:
    void destroy() noexcept {
        if (handle_) std::exchange(handle_, {}).destroy();
    }

    Handle handle_;
};

namespace detail {

template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}

inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

// An eager coroutine that frees its own frame when it finishes; the drivers below are built on it.
struct DetachedCoroutine {
    struct promise_type {
        DetachedCoroutine get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
};

template <class T>
struct SyncWaitState {
    std::latch finished{1};
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr exception;
};

// `task` and `state` live in syncWait's frame, which waits for `finished`; nothing touches them after
// the count-down.
template <class T>
DetachedCoroutine driveForSyncWait(Task<T>& task, SyncWaitState<T>& state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            state.value.emplace(true);
        } else {
            state.value.emplace(co_await task);
        }
    } catch (...) {
        state.exception = std::current_exception();
    }
    state.finished.count_down();
}

}  // namespace detail

/// Awaitable that continues the awaiting coroutine as a job on `executor`, even when already on it.
class ResumeOn {
public:
    explicit ResumeOn(Executor& executor) noexcept : executor_(executor) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) {
        // The job may resume the coroutine (and end this awaiter's life) before post returns.
        executor_.post([awaiting] { awaiting.resume(); });
    }
    void await_resume() const noexcept {}

private:
    Executor& executor_;
};

inline ResumeOn resumeOn(Executor& executor) noexcept { return ResumeOn(executor); }

/// Runs `task` to completion, blocking the calling thread; returns its result or rethrows its exception.
template <class T>
T syncWait(Task<T> task) {
    detail::SyncWaitState<T> state;
    detail::driveForSyncWait(task, state);
    state.finished.wait();
    if (state.exception) std::rethrow_exception(state.exception);
    if constexpr (!std::is_void_v<T>) return std::move(*state.value);
}

namespace detail {
template <class T>
DetachedCoroutine driveDetached(Executor& executor, Task<T> task) {
    co_await resumeOn(executor);
    co_await std::move(task);
}
}  // namespace detail

/// Starts `task` as a job on `executor` without waiting for it.
template <class T>
void spawn(Executor& executor, Task<T> task) {
    detail::driveDetached(executor, std::move(task));
}

}  // namespace Platform::Core
