#pragma once
// MediaTimeRange: the half-open range [start, start + duration) of media time.

#include "Platform/Core/MediaTime.h"
#include "Platform/Media/MediaTimeArithmetic.h"

namespace Platform::Media {

struct MediaTimeRange {
    Core::MediaTime start;
    Core::MediaTime duration;

    static MediaTimeRange fromStartToEnd(const Core::MediaTime& start, const Core::MediaTime& end) {
        return {start, subtract(end, start)};
    }

    Core::MediaTime end() const { return add(start, duration); }
    /// Numeric start and a numeric duration above zero.
    bool isValidAndNotEmpty() const {
        return start.isNumeric() && duration.isNumeric() && compareTimes(duration, Core::MediaTime(0, 1)) > 0;
    }
    /// start ≤ time < end.
    bool contains(const Core::MediaTime& time) const { return !isBefore(time, start) && isBefore(time, end()); }
    /// True when the two ranges share some time (ranges that only touch do not).
    bool overlaps(const MediaTimeRange& other) const {
        return isBefore(start, other.end()) && isBefore(other.start, end());
    }
};

}  // namespace Platform::Media
