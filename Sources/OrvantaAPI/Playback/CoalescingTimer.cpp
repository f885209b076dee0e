/*
 * A waiting thread sleeps until the deadline set by schedule, then posts fire to the executor, so
 * the action itself runs there and not on the waiting thread.
 */
#include "OrvantaAPI/Playback/CoalescingTimer.h"

namespace OrvantaAPI {

CoalescingTimer::CoalescingTimer(Platform::Core::Executor& executor, std::function<void()> action)
    : executor_(executor), action_(std::move(action)), waiter_([this] { waitLoop(); }) {}

CoalescingTimer::~CoalescingTimer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeUp_.notify_all();
    waiter_.join();
}

void CoalescingTimer::schedule(std::chrono::steady_clock::duration delay) {
    if (armed_) return;
    armed_ = true;
    {
        std::lock_guard lock(mutex_);
        deadline_ = std::chrono::steady_clock::now() + delay;
    }
    wakeUp_.notify_all();
}

void CoalescingTimer::waitLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!deadline_) {
            wakeUp_.wait(lock);
            continue;
        }
        // Any wake-up before the deadline, even a spurious one, goes back to check stopping_ and
        // the deadline again.
        if (wakeUp_.wait_until(lock, *deadline_) == std::cv_status::no_timeout) continue;
        deadline_.reset();
        // Lets the posted call detect that the timer was destroyed before it ran.
        std::weak_ptr<Lifetime> alive = lifetime_;
        executor_.post([this, alive] {
            if (!alive.expired()) fire();
        });
    }
}

void CoalescingTimer::fire() {
    // Disarmed first, so the action can schedule the timer again.
    armed_ = false;
    action_();
}

}  // namespace OrvantaAPI
