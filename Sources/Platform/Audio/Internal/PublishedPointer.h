#pragma once
// PublishedPointer: hands immutable snapshots from one editing thread to one reader thread (the render
// thread) without the reader ever waiting, locking or freeing memory.
//
// The writer publishes a new snapshot with one atomic exchange and keeps the old one on a retired
// list. The reader announces the snapshot it reads in a hazard slot; a retired snapshot is freed by the
// writer (on a later publish, `reclaim` or destruction) only when the hazard slot does not hold it.
// One reader at a time: callers serialise readers themselves.

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace Platform::Audio::Internal {

template <class T>
class PublishedPointer {
public:
    explicit PublishedPointer(std::unique_ptr<const T> initial) : current_(std::move(initial)) {
        live_.store(current_.get());
    }
    ~PublishedPointer() = default;  // the reader must be gone
    PublishedPointer(const PublishedPointer&) = delete;
    PublishedPointer& operator=(const PublishedPointer&) = delete;

    // ---- Reader ----
    /// The newest snapshot, protected until `release`. Never blocks (retries only while a publish
    /// lands between its two loads).
    const T* acquire() noexcept {
        const T* snapshot = live_.load();
        for (;;) {
            hazard_.store(snapshot);
            const T* again = live_.load();
            if (again == snapshot) return snapshot;
            snapshot = again;
        }
    }
    void release() noexcept { hazard_.store(nullptr); }

    // ---- Writer (one thread, or serialised by the caller) ----
    /// The snapshot most recently published.
    const T& current() const { return *current_; }
    void publish(std::unique_ptr<const T> next) {
        live_.store(next.get());
        retired_.push_back(std::exchange(current_, std::move(next)));
        reclaim();
    }
    /// Frees retired snapshots the reader does not hold.
    void reclaim() {
        const T* held = hazard_.load();
        std::erase_if(retired_, [held](const std::unique_ptr<const T>& r) { return r.get() != held; });
    }
    /// Waits until the reader holds no retired snapshot (at most the rest of one read), then frees them.
    void waitForReaderAndReclaim() {
        for (;;) {
            const T* held = hazard_.load();
            if (held == nullptr || held == current_.get()) break;
            std::this_thread::yield();
        }
        reclaim();
    }
    std::size_t retiredCount() const { return retired_.size(); }

private:
    std::unique_ptr<const T> current_;
    std::vector<std::unique_ptr<const T>> retired_;
    std::atomic<const T*> live_{nullptr};
    std::atomic<const T*> hazard_{nullptr};
};

}  // namespace Platform::Audio::Internal
