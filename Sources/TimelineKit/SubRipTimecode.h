#pragma once
// SubRipTimecode: the "HH:MM:SS,mmm" time codes of SubRip files, read and written as whole milliseconds.
//
// Reading takes exactly three colon-separated fields of ASCII digits (no signs, no spaces); the seconds
// may be followed by "," or "." and a fraction of which the first three characters are the milliseconds
// ("5" is 500, "0005" is 0; a fraction that is not digits counts as 0). Minutes and seconds above 59 are
// simply added up. Each field is bounded by `maxField`, so no sum can overflow.
//
// Writing gives at least two digits for hours, minutes and seconds and three for milliseconds; it is
// meant for times in [0, maxWrittenMilliseconds], which read back exactly.

#include "TimelineKit/CommonTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace TimelineKit::SubRipTimecode {

/// The largest value an hours, minutes or seconds field may hold when read.
inline constexpr std::int64_t maxField = 999'999'999;
/// The latest time written: its hours field is still within `maxField`.
inline constexpr std::int64_t maxWrittenMilliseconds = maxField * 3'600'000 + 3'599'999;

/// The time code in milliseconds; none when it is not one.
std::optional<std::int64_t> parse(std::string_view code);
/// The time code of a time in [0, maxWrittenMilliseconds].
std::string format(std::int64_t milliseconds);
/// The time in whole milliseconds, truncated toward zero; none for the invalid time or when the count
/// does not fit 64 bits.
std::optional<std::int64_t> milliseconds(const Rational& time);

}  // namespace TimelineKit::SubRipTimecode
