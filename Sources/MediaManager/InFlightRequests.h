#pragma once
// InFlightRequests: merges concurrent requests for the same key so the work behind them runs once.
//
// `obtain` either starts the work for its key (when nobody else is doing it) or suspends until the request
// already running finishes, and then returns that request's result or rethrows its exception. The
// request that does the work resumes the waiting ones on its own thread as it finishes.
//
// `lookUp` is asked, with the request table locked, before new work is started: work that publishes its
// result (to a cache) before it finishes is therefore never repeated by a request arriving just after.

#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Core/Task.h"

namespace MediaManager {

template <class Key, class Value, class Hash = std::hash<Key>>
class InFlightRequests {
public:
    Platform::Core::Task<Value> obtain(Key key, std::function<std::optional<Value>()> lookUp,
                                       std::function<Value()> work) {
        std::shared_ptr<Request> request;
        bool leads = false;
        {
            std::lock_guard lock(mutex_);
            if (auto running = requests_.find(key); running != requests_.end()) {
                request = running->second;
            } else if (std::optional<Value> ready = lookUp()) {
                co_return std::move(*ready);
            } else {
                request = std::make_shared<Request>();
                requests_.emplace(key, request);
                leads = true;
            }
        }
        if (leads) co_return lead(key, *request, work);
        co_await Waiting{*request};
        if (request->error) std::rethrow_exception(request->error);
        co_return *request->value;
    }

    /// Requests currently suspended behind another one's work.
    std::size_t waitingCount() const {
        std::lock_guard lock(mutex_);
        std::size_t count = 0;
        for (const auto& [key, request] : requests_) {
            std::lock_guard requestLock(request->mutex);
            count += request->waiters.size();
        }
        return count;
    }

private:
    struct Request {
        std::mutex mutex;
        bool finished = false;
        std::optional<Value> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Waiting {
        Request& request;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> waiter) {
            std::lock_guard lock(request.mutex);
            if (request.finished) return false;
            request.waiters.push_back(waiter);
            return true;
        }
        void await_resume() const noexcept {}
    };

    Value lead(const Key& key, Request& request, const std::function<Value()>& work) {
        try {
            request.value.emplace(work());
        } catch (...) {
            request.error = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            requests_.erase(key);
        }
        std::vector<std::coroutine_handle<>> waiters;
        {
            std::lock_guard lock(request.mutex);
            request.finished = true;
            waiters.swap(request.waiters);
        }
        for (std::coroutine_handle<> waiter : waiters) waiter.resume();
        if (request.error) std::rethrow_exception(request.error);
        return *request.value;
    }

    mutable std::mutex mutex_;
    std::unordered_map<Key, std::shared_ptr<Request>, Hash> requests_;
};

}  // namespace MediaManager
