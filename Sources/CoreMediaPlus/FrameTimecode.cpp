/*
 * Splits a time into whole seconds and a remainder, counts the remainder in frames and prints both
 * as a timecode.
 */
#include "CoreMediaPlus/FrameTimecode.h"

#include <cinttypes>
#include <cstdio>

namespace CoreMediaPlus {

std::string frameTimecode(const Rational& time, const Rational& frameRate) {
    std::int64_t whole = 0;
    std::int64_t frames = 0;
    if (time.isValid() && time >= Rational::zero() && frameRate.isValid() && frameRate > Rational::zero()) {
        // Integer division rounds down here because the time is not negative: 7/2 gives 3 whole
        // seconds, and the remaining 1/2 is frame 12 at 24 fps.
        whole = time.numerator() / time.denominator();
        frames = (time - Rational(whole, 1)).frameNumber(frameRate);
    }
    char buffer[96];
    const int length = std::snprintf(buffer, sizeof buffer, "%02" PRId64 ":%02" PRId64 ":%02" PRId64 ":%02" PRId64,
                                     whole / 3600, (whole % 3600) / 60, whole % 60, frames);
    return std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace CoreMediaPlus
