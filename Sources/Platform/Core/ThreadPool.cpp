#include "Platform/Core/ThreadPool.h"

#include <algorithm>
#include <stdexcept>

namespace Platform::Core {
namespace {

// The pool whose job the calling thread is running, so that `isCurrent` needs no lock.
thread_local const ThreadPool* currentPool = nullptr;

void runPoolJob(Executor::Job& job) noexcept { job(); }

}  // namespace

ThreadPool::ThreadPool(std::size_t threadCount) : threadCount_(std::max<std::size_t>(threadCount, 1)) {
    workers_.reserve(threadCount_);
    for (std::size_t i = 0; i < threadCount_; ++i) workers_.emplace_back([this] { workerLoop(); });
}

ThreadPool::~ThreadPool() { shutdown(); }

void ThreadPool::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        // Workers still drain during shutdown, so only their own posts are sure to be served.
        if (stopping_ && !isCurrent()) return;
        jobs_.push_back(std::move(job));
    }
    wakeUp_.notify_one();
}

bool ThreadPool::isCurrent() const { return currentPool == this; }

void ThreadPool::shutdown() {
    if (isCurrent()) throw std::logic_error("ThreadPool::shutdown must not be called from one of the pool's own jobs.");
    std::lock_guard shutdownLock(shutdownMutex_);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeUp_.notify_all();
    for (auto& worker : workers_)
        if (worker.joinable()) worker.join();
}

void ThreadPool::workerLoop() {
    currentPool = this;
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wakeUp_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping and drained
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        runPoolJob(job);
    }
}

}  // namespace Platform::Core
