#pragma once
// A fixed set of worker threads serving one shared queue of jobs, for long work (probing, decoding,
// encoding, analysis) kept off the main executor. Jobs may run in parallel and in any order.
//
// Shutdown drains: `shutdown()` (also run by the destructor) lets the workers finish every queued job,
// including jobs those jobs post to the pool, then joins them. Jobs posted from other threads once
// shutdown has begun are destroyed without running.

#include "Platform/Core/Executor.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform::Core {

class ThreadPool final : public Executor {
public:
    /// Starts `threadCount` workers (at least one).
    explicit ThreadPool(std::size_t threadCount);
    ~ThreadPool() override;
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void post(Job job) override;
    /// True on this pool's worker threads.
    bool isCurrent() const override;

    /// Finishes the queued work and joins the workers. Idempotent; must not be called from a worker
    /// (it would wait for itself) — that throws std::logic_error.
    void shutdown();

    std::size_t threadCount() const { return threadCount_; }

private:
    void workerLoop();

    const std::size_t threadCount_;
    std::mutex mutex_;
    std::condition_variable wakeUp_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    std::mutex shutdownMutex_;
};

}  // namespace Platform::Core
