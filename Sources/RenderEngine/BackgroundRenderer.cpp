/*
 * Runs passes of frame pre-rendering on one worker thread, driven by calls from other threads.
 * Each call changes the settings under `mutex_` and may queue a pass, which carries its own copy
 * of those settings, so the worker renders it without holding the lock. Abandoning works through
 * an atomic flag shared by the pass and `current_`, and the worker reads it between frames. The
 * record of the last pass's keys belongs to the worker alone and needs no lock.
 */
#include "RenderEngine/BackgroundRenderer.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_set>

#include "RenderEngine/PrerenderWindow.h"

namespace RenderEngine {
namespace {

using CoreMediaPlus::Rational;

bool isPositive(const Rational& value) { return value.isValid() && value > Rational(); }

}  // namespace

// A frame duration that is invalid or not positive becomes 1/30, so the window's spacing and the
// jump threshold always rest on a positive value.
BackgroundRenderer::BackgroundRenderer(std::shared_ptr<FrameCache> cache, Rational frameDuration,
                                       std::int64_t framesAhead, std::int64_t framesBehind)
    : cache_(std::move(cache)),
      framesAhead_(std::max<std::int64_t>(framesAhead, 0)),
      framesBehind_(std::max<std::int64_t>(framesBehind, 0)),
      frameDuration_(isPositive(frameDuration) ? frameDuration : Rational(1, 30)),
      thread_([this] { run(); }) {}

BackgroundRenderer::~BackgroundRenderer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        running_ = false;
        abandonCurrentPass();
        for (const Pass& pass : queue_) pass.abandoned->store(true);
    }
    wake_.notify_all();
    // The worker leaves its loop only when the queue is empty, so passes still queued are taken
    // first; with their flags set they return before rendering a frame. `mutex_` must be free
    // here, because the worker needs it to finish.
    thread_.join();
}

void BackgroundRenderer::setRenderFrame(RenderFrame render) {
    std::lock_guard lock(mutex_);
    render_ = std::move(render);
}

void BackgroundRenderer::setFrameHashForTime(FrameHashForTime hashForTime) {
    std::lock_guard lock(mutex_);
    hashForTime_ = std::move(hashForTime);
}

void BackgroundRenderer::setFrameDuration(const Rational& frameDuration) {
    if (!isPositive(frameDuration)) return;
    std::lock_guard lock(mutex_);
    frameDuration_ = frameDuration;
}

void BackgroundRenderer::setWindow(std::int64_t framesAhead, std::int64_t framesBehind) {
    std::lock_guard lock(mutex_);
    framesAhead_ = std::max<std::int64_t>(framesAhead, 0);
    framesBehind_ = std::max<std::int64_t>(framesBehind, 0);
}

std::int64_t BackgroundRenderer::framesAhead() const {
    std::lock_guard lock(mutex_);
    return framesAhead_;
}

std::int64_t BackgroundRenderer::framesBehind() const {
    std::lock_guard lock(mutex_);
    return framesBehind_;
}

void BackgroundRenderer::start() {
    std::lock_guard lock(mutex_);
    running_ = true;
    schedulePass();
}

void BackgroundRenderer::stop() {
    std::lock_guard lock(mutex_);
    running_ = false;
    abandonCurrentPass();
}

void BackgroundRenderer::updatePlayheadPosition(const Rational& time) {
    std::lock_guard lock(mutex_);
    // Measured against the previous update, not against the playhead the pass started from. With
    // frames of 1/30 the limit is 3/30: a step of exactly three frames keeps the pass, a step of
    // four abandons it.
    const Rational distance = (time - playhead_).abs();
    playhead_ = time;
    // An invalid distance (an invalid time) counts as a jump.
    if (!distance.isValid() || distance > frameDuration_ * Rational(3, 1)) abandonCurrentPass();
    // After a small move the pass in flight is still current, so this queues nothing; the first
    // update after that pass ends starts one at the newest playhead.
    if (running_) schedulePass();
}

bool BackgroundRenderer::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

bool BackgroundRenderer::isBusy() const {
    std::lock_guard lock(mutex_);
    return rendering_ || !queue_.empty();
}

void BackgroundRenderer::waitUntilIdle() const {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return !rendering_ && queue_.empty(); });
}

BackgroundRenderer::PassCounters BackgroundRenderer::passCounters() const {
    std::lock_guard lock(mutex_);
    return counters_;
}

Rational BackgroundRenderer::frameDuration() const {
    std::lock_guard lock(mutex_);
    return frameDuration_;
}

void BackgroundRenderer::schedulePass() {
    // At most one pass that is not abandoned exists at a time, queued or rendering.
    if (current_ || stopping_ || !playhead_.isValid()) return;
    Pass pass{++lastGeneration_, std::make_shared<std::atomic<bool>>(false),
              playhead_,         frameDuration_,
              framesAhead_,      framesBehind_,
              render_,           hashForTime_};
    current_ = CurrentPass{pass.generation, pass.abandoned};
    queue_.push_back(std::move(pass));
    wake_.notify_one();
}

// The pass is flagged, not taken out of the queue. Clearing `current_` at once lets `schedulePass`
// queue a successor while the flagged pass is still winding down.
void BackgroundRenderer::abandonCurrentPass() {
    if (!current_) return;
    current_->abandoned->store(true);
    current_.reset();
}

void BackgroundRenderer::run() {
    // Below the player's threads: pre-rendering takes what playback leaves.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping with nothing queued
        Pass pass = std::move(queue_.front());
        queue_.pop_front();
        // Set under the same lock as the pop, so `waitUntilIdle` can't see an empty queue before
        // the pass counts as rendering.
        rendering_ = true;
        ++counters_.started;
        counters_.mostAtOnce = std::max(counters_.mostAtOnce, ++passesRendering_);
        // Rendering may be slow, and `renderPass` takes `mutex_` itself to count frames, so the
        // lock can't be held across it.
        lock.unlock();
        renderPass(pass);
        lock.lock();
        --passesRendering_;
        ++(pass.abandoned->load() ? counters_.abandoned : counters_.finished);
        // Only this pass's own handle is cleared: a newer pass keeps its handle, so `stop` still reaches it.
        if (current_ && current_->generation == pass.generation) current_.reset();
        rendering_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
}

// If the last pass noted keys A, B and C and the window now yields A and D, this returns B and C.
std::vector<FrameHash> BackgroundRenderer::framesLeftBehind(const Pass& pass) const {
    if (lastPassKeys_.empty() || !pass.hashForTime || !(lastPassPlayhead_ == pass.playhead)) return {};
    std::unordered_set<FrameHash> shown;
    for (const Rational& time : prerenderWindow(pass.playhead, pass.frameDuration, pass.framesBehind, pass.framesAhead))
        if (const std::optional<FrameHash> key = pass.hashForTime(time)) shown.insert(*key);
    std::vector<FrameHash> left;
    for (const FrameHash& key : lastPassKeys_)
        if (!shown.contains(key)) left.push_back(key);
    return left;
}

void BackgroundRenderer::renderPass(const Pass& pass) {
    // Must come before the next two lines, which overwrite the playhead and keys it compares with.
    cache_->drop(framesLeftBehind(pass));
    lastPassPlayhead_ = pass.playhead;
    lastPassKeys_.clear();
    for (const Rational& time :
         prerenderWindow(pass.playhead, pass.frameDuration, pass.framesBehind, pass.framesAhead)) {
        if (pass.abandoned->load()) return;
        if (!pass.hashForTime) continue;
        const std::optional<FrameHash> key = pass.hashForTime(time);
        if (!key) continue;
        // Noted before the cache lookup, so frames that were already cached can also be dropped by
        // a later pass at this playhead.
        lastPassKeys_.push_back(*key);
        if (cache_->hit(*key) || !pass.render) continue;
        std::optional<CachedFrame> frame = pass.render(time);
        if (!frame) continue;
        // The picture may have changed while it rendered (a parameter dragged): the frame is kept only under
        // the state it was rendered from, which the key names only when it is the same before and after.
        if (pass.hashForTime(time) != key) continue;
        cache_->store(std::move(*frame), *key);
        std::lock_guard lock(mutex_);
        ++counters_.framesRendered;
    }
}

}  // namespace RenderEngine
