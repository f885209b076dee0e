#pragma once
// Coroutines of the user interface: work that starts on the GUI thread, awaits the engine (whose tasks
// may finish on a worker or on the dispatcher) and comes back to the GUI thread to touch widgets and
// live models — unless the view that started it has gone or moved on in the meantime.
//
//     tasks_.start([](GuiTaskToken token, Engine& engine) -> Platform::Core::Task<> {
//         auto assets = co_await onGui(token, engine.media().importAssetsDirectly(urls));
//         ...  // back on the GUI thread, and the view still wants the result
//     }(tasks_.token(), engine));
//
// A `GuiTaskScope` belongs to one view: destroying it (with its view) or calling `cancel()` cancels the
// tasks started from it. Cancelling cannot stop engine work already under way; it makes the task end at
// its next `onGui`, where its result is dropped (the awaiting body never resumes). Work handed to `onGui`
// after the cancel is never started: it may refer to the view's members, gone with the view. Bodies take what they
// need as parameters (copied into the frame), never a lambda capture, and look live objects up again
// after each `onGui`.
//
// In the application the main executor is the GUI thread (QtMainExecutor), so "the GUI thread" here is
// `Platform::Core::mainExecutor()`.
#include <atomic>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/Task.h"

namespace OrvantaApp {

/// Thrown out of `onGui` when the task's scope was cancelled; `GuiTaskScope::start` ends such a task quietly.
struct GuiTaskCancelled {};

/// Whether the scope a task was started from still wants it; cheap to copy, readable from any thread.
class GuiTaskToken {
public:
    GuiTaskToken() : cancelled_(std::make_shared<std::atomic<bool>>(false)) {}
    bool isCancelled() const { return cancelled_->load(std::memory_order_acquire); }
    /// Throws GuiTaskCancelled when cancelled.
    void throwIfCancelled() const {
        if (isCancelled()) throw GuiTaskCancelled{};
    }

private:
    friend class GuiTaskScope;
    void cancel() const { cancelled_->store(true, std::memory_order_release); }
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

/// Continues on the GUI thread; throws GuiTaskCancelled when `token` is cancelled by then. An awaiter of its
/// own rather than a task: a task that hops threads and ends at once may let its awaiter carry on on the thread
/// it awaited from, and the point of this one is the thread it continues on.
class ResumeOnGui {
public:
    explicit ResumeOnGui(GuiTaskToken token) : token_(std::move(token)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) {
        // The job may resume the coroutine (and end this awaiter's life) before post returns.
        Platform::Core::mainExecutor().post([awaiting] { awaiting.resume(); });
    }
    void await_resume() const { token_.throwIfCancelled(); }

private:
    GuiTaskToken token_;
};

inline ResumeOnGui resumeOnGui(GuiTaskToken token) { return ResumeOnGui(std::move(token)); }

/// Awaits `work` wherever it runs, then continues on the GUI thread with its result; throws
/// GuiTaskCancelled instead when `token` was cancelled by then. An exception of `work` is rethrown on
/// the GUI thread (after the same cancellation test). When `token` is already cancelled, `work` is not
/// started at all (a task starts on a later turn of the event loop, when its view may be gone).
template <class T>
Platform::Core::Task<T> onGui(GuiTaskToken token, Platform::Core::Task<T> work) {
    token.throwIfCancelled();
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await std::move(work);
        } catch (...) {
            failure = std::current_exception();
        }
        co_await resumeOnGui(token);
        if (failure) std::rethrow_exception(failure);
    } else {
        std::optional<T> value;
        try {
            value.emplace(co_await std::move(work));
        } catch (...) {
            failure = std::current_exception();
        }
        co_await resumeOnGui(token);
        if (failure) std::rethrow_exception(failure);
        co_return std::move(*value);
    }
}

class GuiTaskScope {
public:
    GuiTaskScope() = default;
    /// Cancels every task started from this scope.
    ~GuiTaskScope() { cancel(); }
    GuiTaskScope(const GuiTaskScope&) = delete;
    GuiTaskScope& operator=(const GuiTaskScope&) = delete;

    /// The token of the tasks started from now until the next `cancel()`.
    GuiTaskToken token() const { return token_; }
    /// Cancels the tasks started so far; later `start`s get a fresh token.
    void cancel() {
        token_.cancel();
        token_ = GuiTaskToken();
    }
    /// Runs `task` on the GUI thread without waiting for it (it starts on a later turn of the event loop).
    /// GuiTaskCancelled ends it quietly; any other exception escaping it is logged and dropped.
    void start(Platform::Core::Task<> task) const;

    /// How many started tasks have not finished yet (for tests and the shutdown of views).
    int running() const { return running_->load(); }

private:
    GuiTaskToken token_;
    std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace OrvantaApp
