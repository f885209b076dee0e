#pragma once
// Conversions between FFmpeg stream timestamps (a tick count in a stream's time base) and
// `Platform::Core::MediaTime`. Exact 128-bit arithmetic throughout: a conversion that cannot be
// represented gives the invalid time or nothing, never a wrapped number.

#include <cstdint>
#include <optional>

#include "Platform/Core/MediaTime.h"

namespace Platform::Media {

/// A stream time base, seconds per tick as num/den (FFmpeg's AVRational, without its header).
struct TimeBase {
    int num = 0;
    int den = 1;
};

/// FFmpeg's "no timestamp" marker (AV_NOPTS_VALUE).
inline constexpr std::int64_t noTimestamp = INT64_MIN;

/// `pts` ticks of `timeBase` as the exact media time value / timescale, with the time base reduced
/// first (1001/30000 gives value pts·1001 at timescale 30000). The invalid time for `noTimestamp`,
/// a time base whose num or den is not positive, or a value outside ±(2^63 − 1).
Core::MediaTime mediaTimeFromTimestamp(std::int64_t pts, TimeBase timeBase);

enum class TimestampRounding {
    nearest,  ///< halves away from zero
    down,     ///< toward negative infinity
    up,       ///< toward positive infinity
};

/// `time` as a tick count of `timeBase`, rounded as asked. Nothing when the time is not numeric
/// (invalid, indefinite, infinite), the time base's num or den is not positive, or the tick count
/// falls outside ±(2^63 − 1) (so the result is never `noTimestamp`).
std::optional<std::int64_t> timestampFromMediaTime(const Core::MediaTime& time, TimeBase timeBase,
                                                   TimestampRounding rounding = TimestampRounding::nearest);

}  // namespace Platform::Media
