/*
 * Implements exact fraction arithmetic and the conversions to media times, frame numbers, text and
 * JSON. The operators reject invalid operands first, cancel common factors, and hand 128-bit
 * results to `fromWide`, which checks the range but does not reduce. Addition and subtraction
 * share `sum`, whose shortcut for equal denominators fills in the fields itself. Values from media
 * times and JSON go through the normalising constructor instead, so both routes leave lowest terms
 * and a positive denominator.
 */
#include "CoreMediaPlus/Rational.h"

#include <nlohmann/json.hpp>
#include <ostream>

namespace CoreMediaPlus {

using Platform::Core::Int128;
using Platform::Core::MediaTime;
namespace Json = Platform::Core::Json;

namespace {

/// Ticks per second used for values whose denominator is too large for a media timescale.
constexpr std::int32_t fallbackTimescale = 1'000'000'000;

// Never zero as long as one argument is nonzero, which the callers ensure because they divide by
// the result. gcd(0, v) is |v|, which is how a zero sum becomes 0/1.
std::int64_t gcd(std::int64_t u, std::int64_t v) {
    return static_cast<std::int64_t>(Platform::Core::gcd(Platform::Core::magnitude(u), Platform::Core::magnitude(v)));
}

}  // namespace

// Callers must pass a reduced fraction with a positive denominator; anything else would be stored
// as is and break field-wise equality.
Rational Rational::fromWide(Int128 numerator, Int128 denominator) {
    if (!Platform::Core::fitsSymmetricInt64(numerator) || !Platform::Core::fitsSymmetricInt64(denominator))
        return invalid();
    Rational r;
    r.numerator_ = static_cast<std::int64_t>(numerator);
    r.denominator_ = static_cast<std::int64_t>(denominator);
    return r;
}

// The operators divide common factors out before multiplying (Knuth, TAOCP 4.5.1), so their results
// come out in lowest terms and the intermediates stay small for everyday values. Operands are in
// lowest terms with positive denominators and never hold -2^63, so the divisions and negations
// below are exact and every product fits 128 bits.

Rational Rational::sum(const Rational& x, std::int64_t yNumerator, std::int64_t yDenominator) {
    const std::int64_t a = x.numerator_, b = x.denominator_, c = yNumerator, d = yDenominator;
    // One denominator (times on one timescale, whole seconds): a + c over b, reduced by one gcd at most.
    if (std::int64_t t = 0; b == d && !__builtin_add_overflow(a, c, &t) && t != INT64_MIN) {
        // 1/4 + 1/4 gives t = 2 and g = 2, so 1/2. With whole numbers the denominator is 1 and
        // there is nothing to reduce.
        const std::int64_t g = b == 1 ? 1 : gcd(t, b);
        Rational r;
        r.numerator_ = t / g;
        r.denominator_ = b / g;
        return r;
    }
    const std::int64_t g = gcd(b, d);
    // Coprime denominators leave nothing to cancel: 1/2 + 1/3 is 5/6 directly.
    if (g == 1) return fromWide(static_cast<Int128>(a) * d + static_cast<Int128>(c) * b, static_cast<Int128>(b) * d);
    // Any factor still shared by t and the denominator must divide g, so a gcd with g is enough.
    // For 1/6 + 1/10, g = 2 and t = 5 + 3 = 8, then g2 = 2 gives 4 over 3 * 5, that is 4/15.
    const Int128 t = static_cast<Int128>(a) * (d / g) + static_cast<Int128>(c) * (b / g);
    if (Platform::Core::fitsSymmetricInt64(t)) {  // the usual case: stay in 64-bit division
        const auto narrow = static_cast<std::int64_t>(t);
        const std::int64_t g2 = gcd(narrow, g);
        return fromWide(narrow / g2, static_cast<Int128>(b / g) * (d / g2));
    }
    const auto g2 =
        static_cast<std::int64_t>(Platform::Core::gcd(Platform::Core::magnitude(t), static_cast<std::uint64_t>(g)));
    return fromWide(t / g2, static_cast<Int128>(b / g) * (d / g2));
}

Rational operator+(const Rational& x, const Rational& y) {
    // Must come before `sum`: two 0/0 operands would make its gcd zero and divide by it.
    if (!x.isValid() || !y.isValid()) return Rational::invalid();
    return Rational::sum(x, y.numerator_, y.denominator_);
}

Rational operator-(const Rational& x, const Rational& y) {
    if (!x.isValid() || !y.isValid()) return Rational::invalid();
    return Rational::sum(x, -y.numerator_, y.denominator_);
}

Rational operator*(const Rational& x, const Rational& y) {
    if (!x.isValid() || !y.isValid()) return Rational::invalid();
    // Cancelling crosswise is enough because each operand is already reduced: 2/3 * 3/4 has g1 = 2
    // and g2 = 3, giving 1/2.
    const std::int64_t g1 = gcd(x.numerator_, y.denominator_);
    const std::int64_t g2 = gcd(y.numerator_, x.denominator_);
    return Rational::fromWide(static_cast<Int128>(x.numerator_ / g1) * (y.numerator_ / g2),
                              static_cast<Int128>(x.denominator_ / g2) * (y.denominator_ / g1));
}

Rational operator/(const Rational& x, const Rational& y) {
    // The zero test also keeps g1 below from being zero.
    if (!x.isValid() || !y.isValid() || y.numerator_ == 0) return Rational::invalid();
    const std::int64_t g1 = gcd(x.numerator_, y.numerator_);
    const std::int64_t g2 = gcd(x.denominator_, y.denominator_);
    Int128 numerator = static_cast<Int128>(x.numerator_ / g1) * (y.denominator_ / g2);
    Int128 denominator = static_cast<Int128>(x.denominator_ / g2) * (y.numerator_ / g1);
    // A negative divisor puts the sign in the denominator. 1/2 divided by -3/4 arrives as 2/-3 and
    // is flipped to -2/3; ordering by cross-multiplication needs the denominator positive.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    return Rational::fromWide(numerator, denominator);
}

std::int64_t Rational::frameNumber(const Rational& rate) const {
    const Int128 n = static_cast<Int128>(numerator_) * rate.numerator_;
    const Int128 d = static_cast<Int128>(denominator_) * rate.denominator_;
    // Zero exactly when the time or the rate is invalid. Otherwise 1/2 second at 30000/1001 is
    // 30000/2002, frame 14, and -1/2 second gives -14.
    if (d == 0) return 0;
    // Both denominators are positive, and reducing does not change a truncated quotient.
    const Int128 frame = n / d;
    const bool fits = frame >= INT64_MIN && frame <= INT64_MAX;
    return fits ? static_cast<std::int64_t>(frame) : 0;
}

double Rational::seconds() const {
    if (!isValid()) return 0.0;
    return static_cast<double>(numerator_) / static_cast<double>(denominator_);
}

// The timescale is reduced away: 300/600 becomes 1/2, so converting back with `mediaTime` gives
// timescale 2, not 600.
Rational::Rational(const MediaTime& time)
    : Rational(time.isValid() && !time.isIndefinite() ? Rational(time.value, std::int64_t{time.timescale})
                                                      : invalid()) {}

Rational Rational::fromSeconds(double seconds, std::int32_t preferredTimescale) {
    return Rational(MediaTime::fromSeconds(seconds, preferredTimescale));
}

MediaTime Rational::mediaTime() const {
    if (!isValid()) return MediaTime::invalid();
    if (denominator_ <= INT32_MAX) return MediaTime(numerator_, static_cast<std::int32_t>(denominator_));
    // Widened before multiplying, since the numerator times 10^9 can exceed 64 bits. 1/3000000000
    // second rounds to 0 ticks.
    const Int128 ticks = Platform::Core::divideRoundingHalfAwayFromZero(
        static_cast<Int128>(numerator_) * fallbackTimescale, denominator_);
    MediaTime time(static_cast<std::int64_t>(ticks), fallbackTimescale);
    // Multiplying the ticks back reveals whether rounding changed the value.
    if (ticks * denominator_ != static_cast<Int128>(numerator_) * fallbackTimescale)
        time.flags |= MediaTime::Flags::hasBeenRounded;
    return time;
}

std::string Rational::description() const {
    if (!isValid()) return "invalid";
    return std::to_string(numerator_) + "/" + std::to_string(denominator_);
}

std::ostream& operator<<(std::ostream& out, const Rational& value) { return out << value.description(); }

// The invalid value is written as [0, 0], which `fromJson` reads back as invalid.
Json::Value Rational::toJson() const { return Json::Value::array({numerator_, denominator_}); }

Rational Rational::fromJson(const Json::Value& json) {
    const Json::Value& array = Json::requireArray(json);
    // Checked before indexing, because reading past the end of a const JSON array is undefined.
    if (array.size() < 2)
        throw Json::DecodeError(Json::DecodeError::Kind::valueNotFound,
                                "Expected two integers [numerator, denominator] but found " +
                                    std::to_string(array.size()) + " element(s).");
    const std::int64_t numerator = Json::readInt64(array[0]);
    const std::int64_t denominator = Json::readInt64(array[1]);
    // Normalises what was read: [2, 4] gives 1/2, and [1, 0] gives the invalid value rather than
    // an error.
    return Rational(numerator, denominator);
}

}  // namespace CoreMediaPlus
