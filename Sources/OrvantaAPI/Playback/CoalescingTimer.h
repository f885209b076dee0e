#pragma once
// CoalescingTimer: runs one action on an executor (the main executor) after a delay, however often it
// is scheduled meanwhile: while armed, further `schedule` calls change nothing. It lets a burst of model
// changes turn into one piece of work, at most once per delay.
//
// `schedule` and the action belong to the executor's thread; a small waiting thread of the timer's own
// posts the action when due. The destructor stops that thread; an action already posted then does nothing.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "Platform/Core/Executor.h"

namespace OrvantaAPI {

class CoalescingTimer {
public:
    CoalescingTimer(Platform::Core::Executor& executor, std::function<void()> action);
    ~CoalescingTimer();
    CoalescingTimer(const CoalescingTimer&) = delete;
    CoalescingTimer& operator=(const CoalescingTimer&) = delete;

    /// Arms the timer to fire `delay` from now, unless it is already armed.
    void schedule(std::chrono::steady_clock::duration delay);
    bool isArmed() const { return armed_; }

private:
    struct Lifetime {};
    void waitLoop();
    void fire();

    Platform::Core::Executor& executor_;
    std::function<void()> action_;
    bool armed_ = false;  // executor thread only
    std::shared_ptr<Lifetime> lifetime_ = std::make_shared<Lifetime>();

    std::mutex mutex_;
    std::condition_variable wakeUp_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    bool stopping_ = false;
    std::thread waiter_;
};

}  // namespace OrvantaAPI
