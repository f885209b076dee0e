#pragma once
// The headless main executor: a queue of jobs run one at a time on the thread that created the loop
// (the loop's thread). Jobs posted from one thread run in the order they were posted.
//
// `run()` serves jobs until `stop()`; the `run...` helpers serve a bounded amount for tests and tools.
// Every `run...` method must be called on the loop's thread. Jobs still queued when the loop is
// destroyed are destroyed without running.

#include "Platform/Core/Executor.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Platform::Core {

class RunLoop final : public Executor {
public:
    RunLoop();
    ~RunLoop() override;
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    void post(Job job) override;
    /// True on the thread that created the loop, whether or not it is running jobs right now.
    bool isCurrent() const override;

    /// Runs jobs, waiting for new ones, until `stop()` is called; returns after the job that called it.
    /// A `stop()` made before `run()` starts makes it return at once.
    void run();
    /// Asks `run()` (or a waiting `runFor`/`runUntil`) to return. Safe from any thread.
    void stop();

    /// Runs queued jobs, and those they post, until the queue is empty. Returns how many ran.
    std::size_t runUntilIdle();
    /// Runs jobs as they come for `duration` (or until `stop()`). Returns how many ran.
    std::size_t runFor(std::chrono::steady_clock::duration duration);
    /// Runs jobs until `done()` holds or `timeout` passes or `stop()` is called; `done()` is checked
    /// after each job and every few milliseconds while idle, so it may watch work of other threads.
    /// Returns whether `done()` held. Meant for tests and tools.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::steady_clock::duration timeout = std::chrono::seconds(60));
    /// As `runUntil`, for a condition that only the loop's own jobs change: `done()` is checked after each
    /// job and never polled, so a long wait costs no wake-ups.
    bool runJobsUntil(const std::function<bool()>& done,
                      std::chrono::steady_clock::duration timeout = std::chrono::seconds(60));

private:
    // Runs jobs until `done()` holds; an idle loop re-checks it every `pollInterval` (never when it is zero).
    bool runUntilDone(const std::function<bool()>& done, std::chrono::steady_clock::duration timeout,
                      std::chrono::steady_clock::duration pollInterval);
    // Waits until a job is queued, `deadline` passes or a stop is requested; returns the job or nothing.
    Job takeJob(std::chrono::steady_clock::time_point deadline);
    // Clears a pending stop request; true when there was one.
    bool consumeStop();
    void requireLoopThread(const char* operation) const;

    const std::thread::id owner_;
    mutable std::mutex mutex_;
    std::condition_variable wakeUp_;
    std::deque<Job> jobs_;
    bool stopRequested_ = false;
};

}  // namespace Platform::Core
