/*
 * Keeps the latest frame for viewers and turns host time into item time. A delivery replaces the
 * slot and raises a counter; a copy records that counter's value, so comparing the two tells
 * whether something new has come. The slot, its picture, the maker, the counters and the timebase
 * share one mutex, as player and viewer threads call in at once.
 */
#include "Platform/Media/VideoOutput.h"

#include <cmath>

#include "Platform/Media/MediaTimeArithmetic.h"

namespace Platform::Media {

using Core::MediaTime;

MediaTime PlaybackTimebase::itemTimeAt(std::int64_t clockTime) const {
    if (!anchorItemTime.isNumeric() || rate == 0) return anchorItemTime;
    // At rate 0.5, two seconds of clock time add one second of item time; a clock time before the
    // anchor gives an earlier item time.
    const double advanced = rate * static_cast<double>(clockTime - anchorClockTime);
    return fromNanoseconds(toNanoseconds(anchorItemTime) + static_cast<std::int64_t>(std::llround(advanced)));
}

MediaTime VideoOutput::itemTime(std::chrono::steady_clock::time_point hostTime) const {
    PlaybackTimebase timebase;
    {
        // Copied under the lock so that clock, anchor and rate belong together; the clock is then
        // read without holding it.
        std::lock_guard lock(mutex_);
        timebase = timebase_;
    }
    if (!timebase.clock) return MediaTime();
    // The host time's distance from now, carried over to the player's clock.
    const auto fromNow =
        std::chrono::duration_cast<std::chrono::nanoseconds>(hostTime - std::chrono::steady_clock::now());
    return timebase.itemTimeAt(timebase.clock->now() + fromNow.count());
}

bool VideoOutput::hasNewFrame(const MediaTime&) const {
    std::lock_guard lock(mutex_);
    return slot_.has_value() && taken_ != delivered_;
}

std::optional<VideoFrame> VideoOutput::copyFrame(const MediaTime&, MediaTime* displayTime,
                                                 std::optional<VideoFrame>* picture) {
    std::lock_guard lock(mutex_);
    if (!slot_) return std::nullopt;
    taken_ = delivered_;
    if (displayTime) *displayTime = slot_->time;
    if (picture) *picture = slotPicture_;
    return slot_;
}

void VideoOutput::setPictureMaker(std::shared_ptr<const PictureMaker> maker) {
    std::lock_guard lock(mutex_);
    maker_ = std::move(maker);
}

std::shared_ptr<const PictureMaker> VideoOutput::pictureMaker() const {
    std::lock_guard lock(mutex_);
    return maker_;
}

std::optional<VideoFrame> VideoOutput::latestFrame() const {
    std::lock_guard lock(mutex_);
    return slot_;
}

std::uint64_t VideoOutput::deliveredFrameCount() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}

void VideoOutput::deliverFrame(const VideoFrame& frame, const std::shared_ptr<const PictureMaker>& maker,
                               const std::optional<VideoFrame>& picture) {
    std::lock_guard lock(mutex_);
    slot_ = frame;
    slotPicture_.reset();
    // A picture from a maker since replaced is dropped, but its frame is still delivered and
    // counts as new.
    if (maker && maker == maker_) slotPicture_ = picture;
    ++delivered_;
}

void VideoOutput::setTimebase(const PlaybackTimebase& timebase) {
    std::lock_guard lock(mutex_);
    timebase_ = timebase;
}

}  // namespace Platform::Media
