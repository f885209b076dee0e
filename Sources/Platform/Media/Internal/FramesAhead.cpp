/*
 * Runs a video source on its own thread and queues its frames for a consumer that takes them in
 * order. One mutex guards the queue, the end flag and the stored error; one condition variable
 * wakes either side.
 */
#include "Platform/Media/Internal/FramesAhead.h"

#include "Platform/Media/MediaError.h"

namespace Platform::Media::Internal {

// A depth of 0 becomes 1, since the puller's wait for a queue shorter than 0 could never succeed.
FramesAhead::FramesAhead(std::unique_ptr<PlaybackVideoSource> source, std::size_t depth, std::stop_token cancellation)
    : source_(std::move(source)),
      depth_(depth > 0 ? depth : 1),
      cancellation_(std::move(cancellation)),
      thread_([this](std::stop_token stop) { pull(stop); }) {}

// The thread is joined as the first member destroyed, while the queue and mutex still exist.
FramesAhead::~FramesAhead() {
    thread_.request_stop();
    changed_.notify_all();
}

std::optional<VideoFrame> FramesAhead::next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !frames_.empty() || ended_; });
    if (!frames_.empty()) {
        VideoFrame frame = std::move(frames_.front());
        frames_.pop_front();
        changed_.notify_all();
        return frame;
    }
    // Reached only with an empty queue, so frames made before the error are delivered first.
    if (error_) std::rethrow_exception(error_);
    return std::nullopt;
}

void FramesAhead::pull(std::stop_token stop) {
    try {
        while (!stop.stop_requested()) {
            if (cancellation_.stop_requested())
                throw MediaError(MediaError::Kind::cancelled, "Composing frames was cancelled");
            // Decoding runs without the lock, so the consumer can take queued frames meanwhile.
            std::optional<VideoFrame> frame = source_->nextFrame();
            std::unique_lock lock(mutex_);
            if (!frame) {
                ended_ = true;
                break;
            }
            frames_.push_back(std::move(*frame));
            changed_.notify_all();
            changed_.wait(lock, stop, [&] { return frames_.size() < depth_; });
        }
    } catch (...) {
        std::lock_guard lock(mutex_);
        error_ = std::current_exception();
        ended_ = true;
    }
    changed_.notify_all();
}

}  // namespace Platform::Media::Internal
