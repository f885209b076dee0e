/*
 * Turns decimal frame rates into exact fractions, recognising the rates based on 1000/1001, and
 * derives the whole-number rate and drop-frame rule from them.
 */
#include "InterchangeKit/FrameRate.h"

#include <cmath>

#include "Platform/Core/NumberParser.h"

namespace InterchangeKit {

using CoreMediaPlus::Rational;

Rational frameRateFromFramesPerSecond(double framesPerSecond) {
    if (!std::isfinite(framesPerSecond) || framesPerSecond <= 0 || framesPerSecond > 1e6) return Rational::invalid();
    const double whole = std::round(framesPerSecond);
    if (std::fabs(framesPerSecond - whole) < 1e-9) return Rational(static_cast<std::int64_t>(whole), 1);
    const double ntscBase = std::round(framesPerSecond * 1001.0 / 1000.0);
    // The tolerance admits rounded spellings: 23.98 gives base 24 and lies about 0.004 from
    // 24000/1001, so it becomes that fraction.
    if (ntscBase >= 1 && std::fabs(framesPerSecond - ntscBase * 1000.0 / 1001.0) < 0.005)
        return Rational(static_cast<std::int64_t>(ntscBase) * 1000, 1001);
    // Other rates keep three decimals, the rest cut off: 12.5 becomes 12500/1000.
    return Rational(static_cast<std::int64_t>(framesPerSecond * 1000.0), 1000);
}

std::int64_t nominalFrameRate(const Rational& rate) {
    if (!rate.isValid() || rate.numerator() <= 0) return 0;
    // 30000/1001 rounds to 30; results outside 1 to 1000 give 0.
    const auto rounded = Platform::Core::divideRoundingHalfAwayFromZero(rate.numerator(), rate.denominator());
    if (rounded < 1 || rounded > 1000) return 0;
    return static_cast<std::int64_t>(rounded);
}

bool hasDropFrameTimecode(const Rational& rate) {
    return rate == Rational(30000, 1001) || rate == Rational(60000, 1001);
}

std::optional<Rational> frameRateFromText(std::string_view text) {
    // No exponent is accepted, so "3e1" is not a rate.
    const auto value = Platform::Core::NumberParser::parseDouble(text, {.allowExponent = false});
    if (!value) return std::nullopt;
    const Rational rate = frameRateFromFramesPerSecond(*value);
    if (!rate.isValid()) return std::nullopt;
    return rate;
}

}  // namespace InterchangeKit
