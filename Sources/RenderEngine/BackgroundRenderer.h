#pragma once
// BackgroundRenderer: fills a FrameCache with the frames around the playhead before a viewer needs them.
// A pass renders the window from `framesBehind` frames before the playhead to `framesAhead` after it (times
// below zero left out), in ascending time order, skipping frames the cache holds; it knows nothing of
// timelines: two callbacks name the cache key of a time and render the frame at a time. A frame is stored
// only when its time's key is the same after rendering as before (what it shows did not change meanwhile).
//
// `start` renders around the playhead now and after every playhead update that finds no pass in flight; a
// move of more than three frame durations abandons the pass in flight (cancellation is seen before each
// frame: a frame being rendered is finished and kept), and a new pass starts at the new playhead when running.
//
// Every pass carries a generation number; the handle of the pass in flight is cleared by that pass's end only
// while it still names that pass, so `stop` always reaches the pass that runs. Passes run one after another
// on the renderer's own low-priority thread: an abandoned pass finishes its frame before the next begins, so
// two passes never render at once.
//
// A pass at the playhead of the pass before it (the picture there changed, not the time: an edit while
// paused) first drops the frames the earlier pass rendered or found whose keys its own window no longer
// has, so edits at a still playhead do not fill the cache with frames nothing shows any more. A pass at
// another playhead drops nothing: the frames left behind are the ones just played, kept for playing again.
//
// Thread-safe; the callbacks run on the renderer's thread. The destructor abandons the pass in flight and
// waits for its frame.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "RenderEngine/FrameCache.h"

namespace RenderEngine {

class BackgroundRenderer {
public:
    /// The frame at a time, or nothing when it cannot be rendered.
    using RenderFrame = std::function<std::optional<CachedFrame>(const CoreMediaPlus::Rational&)>;
    /// The cache key of the frame at a time, or nothing when that frame is not to be cached.
    using FrameHashForTime = std::function<std::optional<FrameHash>(const CoreMediaPlus::Rational&)>;

    /// Counts since construction, for diagnostics and tests.
    struct PassCounters {
        std::uint64_t started = 0;
        std::uint64_t finished = 0;   ///< ran through their whole window
        std::uint64_t abandoned = 0;  ///< left by a jump, `stop` or destruction
        std::uint64_t framesRendered = 0;
        /// The most passes that were ever rendering at the same moment.
        std::uint64_t mostAtOnce = 0;
    };

    /// Negative window sizes count as 0.
    BackgroundRenderer(std::shared_ptr<FrameCache> cache, CoreMediaPlus::Rational frameDuration,
                       std::int64_t framesAhead, std::int64_t framesBehind);
    ~BackgroundRenderer();
    BackgroundRenderer(const BackgroundRenderer&) = delete;
    BackgroundRenderer& operator=(const BackgroundRenderer&) = delete;

    /// Replace the callbacks; a pass in flight keeps the ones it started with.
    void setRenderFrame(RenderFrame render);
    void setFrameHashForTime(FrameHashForTime hashForTime);
    /// The spacing of later passes' frames (the playback frame rate); a duration that is not positive is ignored.
    void setFrameDuration(const CoreMediaPlus::Rational& frameDuration);
    /// The window of later passes (negative sizes count as 0): fitted to the frames the cache can hold, so that a
    /// pass does not evict the frames it rendered itself.
    void setWindow(std::int64_t framesAhead, std::int64_t framesBehind);

    void start();
    /// Abandons the pass in flight; later playhead updates start nothing.
    void stop();
    void updatePlayheadPosition(const CoreMediaPlus::Rational& time);

    bool isRunning() const;
    /// True while a pass is queued or rendering.
    bool isBusy() const;
    /// Blocks until no pass is queued or rendering. Not from a callback.
    void waitUntilIdle() const;
    PassCounters passCounters() const;
    const std::shared_ptr<FrameCache>& cache() const { return cache_; }
    CoreMediaPlus::Rational frameDuration() const;
    std::int64_t framesAhead() const;
    std::int64_t framesBehind() const;

private:
    struct Pass {
        std::uint64_t generation = 0;
        std::shared_ptr<std::atomic<bool>> abandoned;
        CoreMediaPlus::Rational playhead;
        CoreMediaPlus::Rational frameDuration;
        std::int64_t framesAhead = 0;
        std::int64_t framesBehind = 0;
        RenderFrame render;
        FrameHashForTime hashForTime;
    };
    struct CurrentPass {
        std::uint64_t generation = 0;
        std::shared_ptr<std::atomic<bool>> abandoned;
    };

    void schedulePass();        // mutex held
    void abandonCurrentPass();  // mutex held
    void run();
    void renderPass(const Pass& pass);
    /// The frames of the last pass whose keys `pass`'s window no longer has, when both share their playhead.
    std::vector<FrameHash> framesLeftBehind(const Pass& pass) const;

    const std::shared_ptr<FrameCache> cache_;

    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
    mutable std::condition_variable idle_;
    std::int64_t framesAhead_;
    std::int64_t framesBehind_;
    CoreMediaPlus::Rational frameDuration_;
    CoreMediaPlus::Rational playhead_;
    bool running_ = false;
    bool stopping_ = false;
    bool rendering_ = false;
    std::optional<CurrentPass> current_;
    std::deque<Pass> queue_;
    std::uint64_t lastGeneration_ = 0;
    RenderFrame render_;
    FrameHashForTime hashForTime_;
    PassCounters counters_;
    std::uint64_t passesRendering_ = 0;
    // On the renderer's thread only: the playhead of the last pass and the keys it rendered or found.
    CoreMediaPlus::Rational lastPassPlayhead_ = CoreMediaPlus::Rational::invalid();
    std::vector<FrameHash> lastPassKeys_;
    std::thread thread_;  // last: started once everything above exists
};

}  // namespace RenderEngine
