#pragma once
// TripleBuffer: rotates three values between one writer thread and one reader thread, so that the writer
// never waits for the reader and the reader always gets the newest finished value. The writer fills the
// value `beginWrite` gives and publishes it with `endWrite`; `beginRead` never blocks and gives the newest
// value published since the last read, or nothing. A value written and overwritten before a read is never
// shown. A second `beginWrite` before `endWrite` waits for that `endWrite`.
#include <array>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace RenderEngine {

template <class T>
class TripleBuffer {
public:
    TripleBuffer(T first, T second, T third) : buffers_{std::move(first), std::move(second), std::move(third)} {}
    TripleBuffer(const TripleBuffer&) = delete;
    TripleBuffer& operator=(const TripleBuffer&) = delete;

    /// The slot to fill; only the writer touches it until `endWrite`.
    T& beginWrite() {
        std::unique_lock lock(mutex_);
        writable_.wait(lock, [&] { return !writing_; });
        writing_ = true;
        return buffers_[writeIndex_];
    }

    void endWrite() {
        {
            std::lock_guard lock(mutex_);
            std::swap(writeIndex_, readyIndex_);
            hasReady_ = true;
            writing_ = false;
        }
        writable_.notify_one();
    }

    /// The newest finished value, when one arrived since the last read; it stays the reader's until the next
    /// `beginRead` that returns a value.
    T* beginRead() {
        std::lock_guard lock(mutex_);
        if (!hasReady_) return nullptr;
        std::swap(readyIndex_, displayIndex_);
        hasReady_ = false;
        return &buffers_[displayIndex_];
    }

    /// Nothing to do: the shown slot is released by the next successful `beginRead`.
    void endRead() {}

private:
    std::array<T, 3> buffers_;
    std::mutex mutex_;
    std::condition_variable writable_;
    std::size_t writeIndex_ = 0;
    std::size_t readyIndex_ = 1;
    std::size_t displayIndex_ = 2;
    bool hasReady_ = false;
    bool writing_ = false;
};

}  // namespace RenderEngine
