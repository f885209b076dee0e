/*
 * Maps clock time to item time and back along a straight line through one anchor pair, with the
 * effective rate as its slope.
 */
#include "Platform/Media/Internal/PlaybackTimeline.h"

#include <cmath>

#include "Platform/Media/MediaTimeArithmetic.h"

namespace Platform::Media::Internal {

std::int64_t PlaybackTimeline::itemNanosecondsAt(std::int64_t clockTime) const {
    const std::int64_t anchor = anchorItemTime.isNumeric() ? toNanoseconds(anchorItemTime) : 0;
    const double rateNow = effectiveRate();
    if (rateNow == 0) return anchor;
    // At rate 2 from an anchor of 1 s, 500 ms of clock give 2 s; a negative rate counts down.
    return anchor + static_cast<std::int64_t>(std::llround(rateNow * static_cast<double>(clockTime - anchorClockTime)));
}

Core::MediaTime PlaybackTimeline::itemTimeAt(std::int64_t clockTime) const {
    if (!anchorItemTime.isNumeric() || effectiveRate() == 0) return anchorItemTime;
    return fromNanoseconds(itemNanosecondsAt(clockTime));
}

std::int64_t PlaybackTimeline::clockTimeAt(std::int64_t itemNanoseconds) const {
    const std::int64_t anchor = anchorItemTime.isNumeric() ? toNanoseconds(anchorItemTime) : 0;
    // Needs a nonzero effective rate, as it divides by it.
    return anchorClockTime + static_cast<std::int64_t>(static_cast<double>(itemNanoseconds - anchor) / effectiveRate());
}

// The argument is worked out from the old anchor and rate, so call this before changing the rate.
void PlaybackTimeline::reanchor(std::int64_t clockTime) { jump(itemTimeAt(clockTime), clockTime); }

void PlaybackTimeline::jump(const Core::MediaTime& time, std::int64_t clockTime) {
    anchorItemTime = time;
    anchorClockTime = clockTime;
}

}  // namespace Platform::Media::Internal
