#pragma once
// Starting a task on the calling thread without anyone awaiting it: it runs synchronously up to its
// first suspension and frees itself when it ends. Used for frame steps, whose seeks nobody awaits.

#include <coroutine>
#include <exception>

#include "Platform/Core/Task.h"

namespace ViewerKit::Internal {

struct DetachedStart {
    struct promise_type {
        DetachedStart get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
};

inline DetachedStart startDetached(Platform::Core::Task<> task) { co_await std::move(task); }

}  // namespace ViewerKit::Internal
