#include "TimelineKit/SpeedScaling.h"

#include "Platform/Core/IntegerMath.h"

#include <cmath>

namespace TimelineKit {
namespace {

using Platform::Core::UInt128;

/// A finite double above zero as mantissa × 2^exponent with a 53-bit integer mantissa.
struct BinaryValue {
    std::uint64_t mantissa;
    int exponent;
};

std::optional<BinaryValue> binaryValue(double speed) {
    if (!std::isfinite(speed) || !(speed > 0.0)) return std::nullopt;
    int exponent = 0;
    const double fraction = std::frexp(speed, &exponent);  // in [0.5, 1)
    return BinaryValue{static_cast<std::uint64_t>(std::ldexp(fraction, 53)), exponent - 53};
}

// Quotients above this cannot give a tick count that fits a signed 64-bit integer.
constexpr UInt128 quotientLimit = UInt128{1} << 66;

/// floor(n × 2^shift ÷ d) for d > 0, or nothing once it reaches `quotientLimit`.
std::optional<UInt128> shiftedQuotient(UInt128 n, int shift, UInt128 d) {
    if (shift <= 0) return shift <= -128 ? 0 : (n / d) >> -shift;
    UInt128 quotient = n / d;
    UInt128 remainder = n % d;
    // Long division, one bit of the shift at a time; d < 2^117, so doubling the remainder never wraps.
    for (int i = 0; i < shift; ++i) {
        quotient <<= 1;
        remainder <<= 1;
        if (remainder >= d) {
            remainder -= d;
            quotient |= 1;
        }
        if (quotient >= quotientLimit) return std::nullopt;
    }
    return quotient;
}

}  // namespace

std::optional<Rational> rescaledLength(const Rational& length, double oldSpeed, double newSpeed) {
    const auto from = binaryValue(oldSpeed);
    const auto to = binaryValue(newSpeed);
    if (!length.isValid() || !from || !to) return std::nullopt;

    // ticks = |num| × 600 × from.m × 2^from.e ÷ (den × to.m × 2^to.e). The numerator stays below 2^126
    // and the denominator below 2^116. Rounding half up is floor((2x + 1) ÷ 2), and floor(2x) is the
    // quotient with the shift raised by one.
    const UInt128 numerator =
        UInt128{Platform::Core::magnitude(length.numerator())} * speedLengthTimescale * from->mantissa;
    const UInt128 denominator = UInt128{static_cast<std::uint64_t>(length.denominator())} * to->mantissa;
    const auto doubled = shiftedQuotient(numerator, from->exponent - to->exponent + 1, denominator);
    if (!doubled) return std::nullopt;
    const UInt128 ticks = (*doubled + 1) >> 1;
    if (ticks > static_cast<UInt128>(Platform::Core::int64Max)) return std::nullopt;
    const auto signedTicks = static_cast<std::int64_t>(ticks);
    return Rational(length.numerator() < 0 ? -signedTicks : signedTicks, speedLengthTimescale);
}

}  // namespace TimelineKit
