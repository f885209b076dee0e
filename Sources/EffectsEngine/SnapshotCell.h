#pragma once
// SnapshotCell: the hand-over point between one writer thread that publishes immutable values and any
// number of reader threads (render threads) that take the newest one.
//
// Readers get a shared pointer they may keep as long as they like; a later publication never changes what
// they hold. The lock is held only while the pointer itself is copied or swapped, never while a value is
// built, read or destroyed. (libstdc++ 12's std::atomic<std::shared_ptr> would do the same, but
// ThreadSanitizer cannot see through its embedded spin lock and reports false races.)

#include <memory>
#include <mutex>
#include <utility>

namespace EffectsEngine {

template <class T>
class SnapshotCell {
public:
    explicit SnapshotCell(std::shared_ptr<const T> initial) : value_(std::move(initial)) {}
    SnapshotCell(const SnapshotCell&) = delete;
    SnapshotCell& operator=(const SnapshotCell&) = delete;

    /// The newest published value; safe from any thread.
    std::shared_ptr<const T> load() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    /// Replaces the published value. The previous value is released outside the lock.
    void publish(std::shared_ptr<const T> value) {
        {
            std::lock_guard lock(mutex_);
            value_.swap(value);
        }
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const T> value_;
};

}  // namespace EffectsEngine
