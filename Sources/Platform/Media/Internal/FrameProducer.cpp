/*
 * Turns a playback mode and a moving target time into the next decoded frames of a video source. A
 * restart only records where to begin; the following produce call hands out the frame there, and
 * later calls branch on the mode. The time of the frame last handed out steers each branch:
 * whether to step on, jump, wait or end. Once a branch reports the end, further calls stay
 * finished until the next restart.
 */
#include "Platform/Media/Internal/FrameProducer.h"

#include <algorithm>
#include <deque>

#include "Platform/Media/MediaTimeArithmetic.h"

namespace Platform::Media::Internal {

using Core::MediaTime;

namespace {
constexpr double shuttleThreshold = 2.0;
const MediaTime oneNanosecond(1, nanosecondTimescale);
const MediaTime zero(0, 1);
}  // namespace

// Both thresholds are exclusive: 2.0 still plays as forward and -2.0 as reverse, while 2.5 is
// shuttleForward.
ProductionMode productionModeFor(double rate, ProductionMode previous) {
    if (rate == 0) return previous;
    if (rate > shuttleThreshold) return ProductionMode::shuttleForward;
    if (rate < -shuttleThreshold) return ProductionMode::shuttleReverse;
    return rate > 0 ? ProductionMode::forward : ProductionMode::reverse;
}

void FrameProducer::restart(ProductionMode mode, const MediaTime& time) {
    mode_ = mode;
    restartTime_ = time;
    restartPending_ = true;
    finished_ = false;
    lastTime_.reset();
}

MediaTime FrameProducer::clampedToItem(const MediaTime& time) const {
    const MediaTime end = source_.end();
    MediaTime clamped = laterOf(time, zero);
    // The end is exclusive, so a later request falls back to one nanosecond before it: 12 s in a
    // 10 s item becomes 10 s less 1 ns. The outer laterOf keeps an item of zero length from giving
    // a negative time.
    if (end.isNumeric() && !isBefore(clamped, end)) clamped = laterOf(subtract(end, oneNanosecond), zero);
    return clamped;
}

Production FrameProducer::produce(const MediaTime& target) {
    if (finished_) return {{}, true};
    if (restartPending_) {
        restartPending_ = false;
        VideoFrame frame = source_.frameAt(clampedToItem(restartTime_));
        lastTime_ = frame.time;
        lastDuration_ = frame.duration;
        return {{std::move(frame)}, false};
    }
    Production production;
    switch (mode_) {
    case ProductionMode::forward:
        // Jumps only when the target lies past the end of the last frame. After a frame at 1.00 s
        // lasting 0.04 s, a target of 1.04 s still steps to the next frame, but 1.10 s jumps. A
        // target at or beyond the item's end never jumps, so the remaining frames are decoded in
        // order.
        if (target.isNumeric() && lastTime_ && isBefore(add(*lastTime_, lastDuration_), target) &&
            isBefore(target, source_.end())) {
            VideoFrame frame = source_.frameAt(target);
            lastTime_ = frame.time;
            lastDuration_ = frame.duration;
            production.frames.push_back(std::move(frame));
        } else if (std::optional<VideoFrame> frame = source_.nextFrame()) {
            lastTime_ = frame->time;
            lastDuration_ = frame->duration;
            production.frames.push_back(std::move(*frame));
        } else {
            production.finished = true;
        }
        break;
    case ProductionMode::reverse:
        production = produceReverseRun();
        break;
    case ProductionMode::shuttleForward:
        production = produceShuttleForward(target);
        break;
    case ProductionMode::shuttleReverse:
        production = produceShuttleReverse(target);
        break;
    }
    finished_ = production.finished;
    return production;
}

Production FrameProducer::produceReverseRun() {
    // Frames before the last one handed out: decode forward from a key frame some frames back and keep
    // the run's last frames.
    const MediaTime runEnd = lastTime_.value_or(source_.end());
    if (!isBefore(zero, runEnd)) return {{}, true};
    // With frames of 1/25 s the look-back is 0.48 s: a run ending at 2 s starts from the quick
    // frame at or before 1.52 s.
    const MediaTime lookBack = multiplyByRatio(lastDuration_, reverseRunLength, 1);
    const MediaTime from = source_.quickFrameTimeAtOrBefore(laterOf(subtract(runEnd, lookBack), zero));
    std::deque<VideoFrame> run;
    std::optional<VideoFrame> frame = source_.frameAt(clampedToItem(from));
    while (frame && isBefore(frame->time, runEnd)) {
        run.push_back(std::move(*frame));
        // The start may lie far more than one run back, so the oldest frames are dropped and those
        // nearest runEnd stay.
        if (run.size() > static_cast<std::size_t>(reverseRunLength)) run.pop_front();
        frame = source_.nextFrame();
    }
    if (run.empty()) return {{}, true};
    // The earliest frame of this run becomes the exclusive end of the next, so runs neither
    // overlap nor leave a gap.
    lastTime_ = run.front().time;
    lastDuration_ = run.front().duration;
    return {{std::make_move_iterator(run.rbegin()), std::make_move_iterator(run.rend())}, false};
}

Production FrameProducer::produceShuttleForward(const MediaTime& target) {
    const MediaTime key = source_.quickFrameTimeAtOrBefore(clampedToItem(target));
    std::optional<VideoFrame> frame;
    // With the last frame at 4 s, a target of 9.3 s and a key at 8 s, this jumps to 8 s; the next
    // call finds the same key no longer ahead and decodes on.
    if (!lastTime_ || isBefore(*lastTime_, key)) {
        frame = source_.frameAt(key);  // a key frame ahead: jumping there is cheaper than decoding on
    } else if (isBefore(*lastTime_, target)) {
        frame = source_.nextFrame();
        if (!frame) return {{}, true};
    } else {
        return {};
    }
    lastTime_ = frame->time;
    return {{std::move(*frame)}, false};
}

Production FrameProducer::produceShuttleReverse(const MediaTime& target) {
    if (lastTime_ && !isBefore(zero, *lastTime_)) return {{}, true};
    const MediaTime key = source_.quickFrameTimeAtOrBefore(clampedToItem(target));
    // After showing the key at 8 s, a target of 8.5 s waits; at 7.9 s the key before it, say 6 s,
    // is shown at once.
    if (lastTime_ && !isBefore(key, *lastTime_)) {
        // The target is still inside the group of pictures shown last; the start of the item ends it.
        return {{}, isSameInstant(key, zero) && !isBefore(zero, target)};
    }
    VideoFrame frame = source_.frameAt(key);
    lastTime_ = frame.time;
    return {{std::move(frame)}, false};
}

}  // namespace Platform::Media::Internal
