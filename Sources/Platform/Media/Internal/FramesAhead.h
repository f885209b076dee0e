#pragma once
// Internal to Platform/Media: pulls a video source's frames on a thread of its own, up to `depth` ahead of
// the consumer, so composing the next frames overlaps encoding the present one. The source's errors
// reach the consumer in order, after the frames made before them. Destroying it stops the thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "Platform/Media/Internal/PlaybackVideoSource.h"

namespace Platform::Media::Internal {

class FramesAhead {
public:
    /// Starts pulling at once. `cancellation` ends the pulling with MediaError(cancelled).
    FramesAhead(std::unique_ptr<PlaybackVideoSource> source, std::size_t depth, std::stop_token cancellation);
    ~FramesAhead();
    FramesAhead(const FramesAhead&) = delete;
    FramesAhead& operator=(const FramesAhead&) = delete;

    /// The next frame; nothing after the last. Rethrows the error that ended the source.
    std::optional<VideoFrame> next();

private:
    void pull(std::stop_token stop);

    std::unique_ptr<PlaybackVideoSource> source_;
    std::size_t depth_;
    std::stop_token cancellation_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<VideoFrame> frames_;
    bool ended_ = false;
    std::exception_ptr error_;
    std::jthread thread_;  // last: starts once everything above exists
};

}  // namespace Platform::Media::Internal
