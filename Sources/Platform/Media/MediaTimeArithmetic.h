#pragma once
// Exact arithmetic on numeric media times, for placing segments and stepping through compositions.
//
// Results are exact whenever the reduced fraction fits a MediaTime (64-bit value, 32-bit timescale);
// otherwise they are rounded to the nearest nanosecond and flagged `hasBeenRounded`. Any operand that is
// not numeric (invalid, indefinite, infinite) gives the invalid time.

#include <compare>
#include <cstdint>

#include "Platform/Core/MediaTime.h"

namespace Platform::Media {

/// Nanoseconds per second: the timescale of times the player computes from its clock.
inline constexpr std::int32_t nanosecondTimescale = 1'000'000'000;

Core::MediaTime add(const Core::MediaTime& a, const Core::MediaTime& b);
Core::MediaTime subtract(const Core::MediaTime& a, const Core::MediaTime& b);
/// a × numerator / denominator; invalid for a zero or negative denominator.
Core::MediaTime multiplyByRatio(const Core::MediaTime& a, std::int64_t numerator, std::int64_t denominator);
/// a × (numerator time / denominator time), both numeric and the denominator not zero.
Core::MediaTime scale(const Core::MediaTime& a, const Core::MediaTime& numerator, const Core::MediaTime& denominator);

/// Orders numeric times by their instant (1/2 and 2/4 are equivalent). Non-numeric times order as
/// negative infinity < numeric < positive infinity < indefinite < invalid.
std::strong_ordering compareTimes(const Core::MediaTime& a, const Core::MediaTime& b);
inline bool isBefore(const Core::MediaTime& a, const Core::MediaTime& b) { return compareTimes(a, b) < 0; }
inline bool isSameInstant(const Core::MediaTime& a, const Core::MediaTime& b) { return compareTimes(a, b) == 0; }
const Core::MediaTime& earlierOf(const Core::MediaTime& a, const Core::MediaTime& b);
const Core::MediaTime& laterOf(const Core::MediaTime& a, const Core::MediaTime& b);

/// The time in whole nanoseconds, rounded toward negative infinity; saturates at ±(2^63 − 1).
/// Requires a numeric time.
std::int64_t toNanoseconds(const Core::MediaTime& time);
Core::MediaTime fromNanoseconds(std::int64_t nanoseconds);
double toSeconds(const Core::MediaTime& time);

}  // namespace Platform::Media
