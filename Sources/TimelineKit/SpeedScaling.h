#pragma once
// The length a clip takes on the timeline after a change of its constant speed.
//
// A speed is a double, and a double is an exact binary fraction, so the new length
// length × oldSpeed ÷ newSpeed is worked out exactly from the two speeds' binary values in 128-bit
// integers and only then rounded, once, to the timeline's 1/600-second grid. No product or quotient
// goes through floating point, so 10 seconds at three times the speed is exactly 10/3 seconds, and no
// double-to-integer conversion can overflow.

#include "TimelineKit/CommonTypes.h"

#include <cstdint>
#include <optional>

namespace TimelineKit {

/// Ticks per second of the grid speed-changed lengths are rounded to.
inline constexpr std::int64_t speedLengthTimescale = 600;

/// length × oldSpeed ÷ newSpeed rounded to the nearest 1/600 second (halves away from zero). Nothing
/// when the length is invalid, either speed is not a finite number above zero, or the tick count does
/// not fit a signed 64-bit integer.
std::optional<Rational> rescaledLength(const Rational& length, double oldSpeed, double newSpeed);

}  // namespace TimelineKit
