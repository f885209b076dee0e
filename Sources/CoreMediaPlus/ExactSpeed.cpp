#include "CoreMediaPlus/ExactSpeed.h"

#include <cmath>

namespace CoreMediaPlus {
namespace {

// Beyond this magnitude numerator × denominator bound no longer fits a signed 64-bit integer.
constexpr double largestSpeed = 1e12;

}  // namespace

// Best rational approximation by continued fractions: walk the convergents h/k of |speed| until the
// next denominator would pass the bound, then take the better of the last convergent and the largest
// semiconvergent that still fits.
std::optional<Rational> exactSpeed(double speed) {
    if (!std::isfinite(speed) || std::fabs(speed) >= largestSpeed) return std::nullopt;
    const long double x = std::fabs(static_cast<long double>(speed));

    std::int64_t hPrev = 0, h = 1;  // numerators of the convergents before and at this step
    std::int64_t kPrev = 1, k = 0;  // their denominators
    long double rest = x;
    for (int step = 0; step < 64; ++step) {
        const long double whole = std::floor(rest);
        // compared before converting, so a huge partial quotient never reaches an integer
        if (k != 0 && whole > static_cast<long double>((exactSpeedMaxDenominator - kPrev) / k)) {
            // a semiconvergent with the largest multiplier that keeps the denominator in bounds
            const std::int64_t t = (exactSpeedMaxDenominator - kPrev) / k;
            const std::int64_t hSemi = hPrev + t * h, kSemi = kPrev + t * k;
            const long double errorSemi = std::fabs(x - static_cast<long double>(hSemi) / kSemi);
            const long double errorConvergent = std::fabs(x - static_cast<long double>(h) / k);
            if (t > 0 && errorSemi < errorConvergent) h = hSemi, k = kSemi;
            break;
        }
        const auto a = static_cast<std::int64_t>(whole);
        const std::int64_t hNext = a * h + hPrev, kNext = a * k + kPrev;
        hPrev = h, h = hNext;
        kPrev = k, k = kNext;
        const long double fraction = rest - whole;
        if (fraction == 0.0L || static_cast<long double>(h) / k == x) break;
        rest = 1.0L / fraction;
    }
    return Rational(speed < 0 ? -h : h, k);
}

}  // namespace CoreMediaPlus
