/*
 * Serves a job queue guarded by a mutex: post and stop change the state under the lock and signal
 * the loop's thread, which waits in takeJob. Jobs run after the lock is released, so a job may
 * itself post or stop. When takeJob returns nothing, the caller asks consumeStop whether a stop or
 * the deadline ended the wait. A stop request stays pending until it is consumed there;
 * runUntilIdle neither heeds nor clears it.
 */
#include "Platform/Core/RunLoop.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace Platform::Core {
namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting `runUntil` re-checks its condition when no job arrives.
constexpr auto conditionPollInterval = std::chrono::milliseconds(2);

// With noexcept, an exception that escapes a job ends the process instead of unwinding through the
// loop.
void runJob(Executor::Job& job) noexcept { job(); }

}  // namespace

RunLoop::RunLoop() : owner_(std::this_thread::get_id()) {}

RunLoop::~RunLoop() = default;

void RunLoop::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wakeUp_.notify_one();
}

bool RunLoop::isCurrent() const { return std::this_thread::get_id() == owner_; }

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wakeUp_.notify_one();
}

bool RunLoop::consumeStop() {
    std::lock_guard lock(mutex_);
    // Reading and clearing under one lock makes each pending request end a single run.
    return std::exchange(stopRequested_, false);
}

void RunLoop::requireLoopThread(const char* operation) const {
    if (!isCurrent())
        throw std::logic_error(std::string("RunLoop::") + operation + " must be called on the loop's thread.");
}

RunLoop::Job RunLoop::takeJob(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    // Checked under the lock before and after waiting, so a job queued earlier is not missed and a
    // spurious wake-up does no harm.
    auto ready = [&] { return stopRequested_ || !jobs_.empty(); };
    if (deadline == Clock::time_point::max()) wakeUp_.wait(lock, ready);
    else wakeUp_.wait_until(lock, deadline, ready);
    // A stop goes ahead of queued jobs, which stay in the queue for a later run.
    if (stopRequested_ || jobs_.empty()) return {};
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
}

void RunLoop::run() {
    requireLoopThread("run");
    while (true) {
        if (Job job = takeJob(Clock::time_point::max())) runJob(job);
        else if (consumeStop()) return;
    }
}

std::size_t RunLoop::runUntilIdle() {
    requireLoopThread("runUntilIdle");
    std::size_t count = 0;
    while (true) {
        Job job;
        {
            // The lock must end before the job runs: a job that posts takes the same mutex, which
            // is not recursive.
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) return count;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        runJob(job);
        ++count;
    }
}

std::size_t RunLoop::runFor(Clock::duration duration) {
    requireLoopThread("runFor");
    const auto deadline = Clock::now() + duration;
    std::size_t count = 0;
    while (Clock::now() < deadline) {
        // The deadline limits only the wait; a job that has started runs to its end, even past it.
        if (Job job = takeJob(deadline)) {
            runJob(job);
            ++count;
        } else if (consumeStop()) {
            break;
        }
    }
    return count;
}

bool RunLoop::runUntil(const std::function<bool()>& done, Clock::duration timeout) {
    requireLoopThread("runUntil");
    return runUntilDone(done, timeout, conditionPollInterval);
}

bool RunLoop::runJobsUntil(const std::function<bool()>& done, Clock::duration timeout) {
    requireLoopThread("runJobsUntil");
    return runUntilDone(done, timeout, Clock::duration::zero());
}

bool RunLoop::runUntilDone(const std::function<bool()>& done, Clock::duration timeout, Clock::duration pollInterval) {
    const auto deadline = Clock::now() + timeout;
    // Tested before the timeout, so a condition that already holds succeeds even with a timeout of
    // zero.
    while (!done()) {
        const auto now = Clock::now();
        if (now >= deadline) return false;
        // With 1 ms left and a 2 ms interval this wakes at the deadline; a zero interval waits for
        // the deadline, a job or a stop.
        const auto wakeAt = pollInterval > Clock::duration::zero() ? std::min(deadline, now + pollInterval) : deadline;
        if (Job job = takeJob(wakeAt)) runJob(job);
        else if (consumeStop()) return done();
    }
    return true;
}

}  // namespace Platform::Core
