/*
 * Picks the queued frame to show for a clock time and counts shown, late and dropped frames.
 * `takeDue` turns the clock time into an item position, discards frames that play has passed, and
 * hands the due one out through `present`. The shown frame stays at the front, marked, until the
 * next one begins.
 */
#include "Platform/Media/Internal/PresentationQueue.h"

#include <cmath>

namespace Platform::Media::Internal {

const VideoFrame& QueuedFrame::in(std::optional<PixelFormat> format) const {
    if (!format || *format == frame.format()) return frame;
    for (const auto& [converted, copy] : conversions)
        if (converted == *format) return copy;
    return frame;
}

std::optional<VideoFrame> QueuedFrame::pictureBy(const std::shared_ptr<const PictureMaker>& maker) const {
    if (!maker) return std::nullopt;
    for (const auto& [madeBy, picture] : pictures)
        if (madeBy == maker) return picture;
    return std::nullopt;
}

void PresentationQueue::reset() {
    frames_.clear();
    onScreenTime_.reset();
}

std::optional<QueuedFrame> PresentationQueue::takeDue(const PlaybackTimeline& timeline, bool reverse, bool dropOverdue,
                                                      std::int64_t now, PlaybackStatistics& statistics) {
    if (frames_.empty()) return std::nullopt;
    QueuedFrame& front = frames_.front();
    // A restart's first frame skips the position test, so it shows even while time holds.
    if (front.immediate && !front.presented) {
        // A new direction starts from the frame on screen: no need to hand it out again.
        if (front.seekID == 0 && onScreenTime_ == front.time) {
            // Marked but not counted. A seek's frame (nonzero `seekID`) is handed out even at the
            // same time.
            front.presented = true;
            return std::nullopt;
        }
        return present(front, timeline, reverse, now, statistics);
    }
    const std::int64_t position = timeline.itemNanosecondsAt(now);
    const auto hasBegun = [&](const QueuedFrame& frame) {
        // Backwards, a frame is entered through its end: one at 40 ms lasting 40 ms begins once
        // the position falls below 80 ms, not at 80 ms itself.
        return reverse ? beginsAt(frame, reverse) > position : beginsAt(frame, reverse) <= position;
    };
    // With frames at 0, 40 and 80 ms and the position at 85 ms, the first two go. One frame always
    // stays.
    while (frames_.size() >= 2 && hasBegun(frames_[1])) {
        if (!frames_.front().presented) ++statistics.droppedFrames;
        frames_.pop_front();
    }
    QueuedFrame& due = frames_.front();
    if (due.presented || !hasBegun(due)) return std::nullopt;
    // Applies only while time runs forward; a frame at 40 ms lasting 40 ms is over from 80 ms on.
    if (dropOverdue && !reverse && timeline.effectiveRate() != 0 && due.time + due.duration <= position) {
        ++statistics.droppedFrames;
        frames_.pop_front();
        return std::nullopt;
    }
    return present(due, timeline, reverse, now, statistics);
}

QueuedFrame PresentationQueue::present(QueuedFrame& frame, const PlaybackTimeline& timeline, bool reverse,
                                       std::int64_t now, PlaybackStatistics& statistics) {
    frame.presented = true;
    onScreenTime_ = frame.time;
    ++statistics.presentedFrames;
    const double rate = timeline.effectiveRate();
    if (rate != 0 && !frame.immediate) {
        const auto lateness = static_cast<double>(now - timeline.clockTimeAt(beginsAt(frame, reverse)));
        // Lateness is clock time, so the rate scales it to item time: at rate 2, 15 ms late is 30
        // ms of item, over half of a 40 ms frame.
        if (lateness * std::abs(rate) > static_cast<double>(frame.duration) / 2) ++statistics.lateFrames;
    }
    return frame;
}

std::optional<std::int64_t> PresentationQueue::nextDue(const PlaybackTimeline& timeline, bool reverse) const {
    if (timeline.effectiveRate() == 0) return std::nullopt;
    for (const QueuedFrame& frame : frames_)
        if (!frame.presented) return timeline.clockTimeAt(beginsAt(frame, reverse));
    return std::nullopt;
}

}  // namespace Platform::Media::Internal
