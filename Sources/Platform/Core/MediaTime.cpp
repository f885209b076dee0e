#include "Platform/Core/MediaTime.h"

#include <cmath>

#include "Platform/Core/IntegerMath.h"

namespace Platform::Core {

MediaTime MediaTime::fromSeconds(double seconds, std::int32_t preferredTimescale) {
    if (!std::isfinite(seconds) || preferredTimescale <= 0) return invalid();
    if (seconds == 0.0) return MediaTime(0, preferredTimescale);

    // seconds = mantissa · 2^exponent exactly, with 2^52 <= |mantissa| < 2^53, so the tick count
    // mantissa · timescale · 2^exponent can be formed and rounded without any intermediate error.
    int exponent = 0;
    const double fraction = std::frexp(seconds, &exponent);
    const auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    const Int128 scaled = static_cast<Int128>(mantissa) * preferredTimescale;  // |scaled| < 2^84

    Int128 ticks = 0;
    bool rounded = false;
    if (exponent >= 0) {
        // |scaled| >= 2^52, so any exponent above 10 leaves the 64-bit range.
        if (exponent > 10) return invalid();
        ticks = scaled * (static_cast<Int128>(1) << exponent);
    } else if (-exponent >= 100) {
        // |scaled| / 2^100 < 2^-16: rounds to zero.
        rounded = true;
    } else {
        const Int128 divisor = static_cast<Int128>(1) << -exponent;
        ticks = divideRoundingHalfAwayFromZero(scaled, divisor);
        rounded = ticks * divisor != scaled;
    }
    if (!fitsSymmetricInt64(ticks)) return invalid();

    MediaTime time(static_cast<std::int64_t>(ticks), preferredTimescale);
    if (rounded) time.flags |= Flags::hasBeenRounded;
    return time;
}

}  // namespace Platform::Core
