/*
 * Runs one worker thread that takes jobs from the front of a mutex-guarded deque until the queue
 * is stopping and empty.
 */
#include "RenderEngine/SerialQueue.h"

#include <pthread.h>

namespace RenderEngine {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
    thread_ = std::thread([this] { run(); });
    pthread_setname_np(thread_.native_handle(), label_.substr(0, 15).c_str());
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the worker cannot miss the wake-up between its check and its
        // wait.
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SerialQueue::async(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialQueue::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and everything submitted has run
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs without the lock, so a job may itself call async.
        job();
    }
}

}  // namespace RenderEngine
