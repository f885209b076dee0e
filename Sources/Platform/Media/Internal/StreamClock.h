#pragma once
// Internal to Platform/Media: converts between one stream's timestamps and asset times. Asset time zero
// is the container's start, so a stream whose packets start at tick 126000 of a 90 kHz clock in a
// container starting there begins at time zero. All conversions are exact (see MediaTimeConversion.h).

#include <cstdint>
#include <optional>

#include "Platform/Core/MediaTime.h"
#include "Platform/Media/Internal/FFmpegHandles.h"
#include "Platform/Media/MediaTimeConversion.h"

namespace Platform::Media::Internal {

class StreamClock {
public:
    StreamClock(const AVFormatContext& container, const AVStream& stream);

    TimeBase timeBase() const { return timeBase_; }
    /// The asset time of a timestamp; invalid for AV_NOPTS_VALUE.
    Core::MediaTime timeOf(std::int64_t timestamp) const;
    /// A tick count as a duration (no origin).
    Core::MediaTime durationOf(std::int64_t ticks) const;
    /// The last timestamp at or before `time`; nothing when the time is not numeric or out of range.
    std::optional<std::int64_t> timestampAtOrBefore(const Core::MediaTime& time) const;
    /// The timestamp nearest to `time`.
    std::optional<std::int64_t> timestampNearest(const Core::MediaTime& time) const;
    std::int64_t origin() const { return origin_; }

private:
    std::optional<std::int64_t> withOrigin(std::optional<std::int64_t> ticks) const;

    TimeBase timeBase_;
    std::int64_t origin_ = 0;  ///< the container's start, in this stream's ticks
};

}  // namespace Platform::Media::Internal
