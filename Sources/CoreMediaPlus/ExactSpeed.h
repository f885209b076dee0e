#pragma once
// Clip speeds are doubles, but times are exact. `exactSpeed` gives the Rational a speed stands for, so
// lengths scaled by a speed stay exact; the timeline, playback and export all read speeds through it, so
// they agree to the tick. It is the fraction with denominator at most 1,000,000 nearest to the double
// (ties go to the smaller denominator). That is the value itself for every speed written in a sequence record (which
// keeps speeds to 1/1,000,000) and for ratios of everyday lengths (1.5 → 3/2, the double nearest 1/3 → 1/3, 5 ÷ 13 →
// 5/13); other doubles move by less than 10^-12 relative.

#include "CoreMediaPlus/Rational.h"

#include <cstdint>
#include <optional>

namespace CoreMediaPlus {

/// Largest denominator `exactSpeed` uses.
inline constexpr std::int64_t exactSpeedMaxDenominator = 1'000'000;
/// The slowest speed an edit gives a clip: slower ones have no exact form above zero, so the clip would play
/// nothing.
inline constexpr double minimumSpeed = 1.0 / static_cast<double>(exactSpeedMaxDenominator);

/// The speed as a Rational (see above); nothing for NaN, infinities and speeds of magnitude 10^12 or
/// more, whose fractions would not fit.
std::optional<Rational> exactSpeed(double speed);

}  // namespace CoreMediaPlus
