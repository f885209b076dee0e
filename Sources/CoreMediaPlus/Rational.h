#pragma once
// Rational: the exact number type for every time and rate in the editor.
//
// A value is either in lowest terms with a positive denominator, or exactly 0/0 (the invalid value,
// "no time"). Every way of making a value ends in the normalising constructor, so field-wise equality
// is value equality. Arithmetic and ordering use 128-bit intermediates and are exact: a result whose
// reduced numerator or denominator does not fit a signed 64-bit integer is the invalid value, never
// undefined behaviour. Neither field of a value is ever -2^63; handing -2^63 to the constructor gives
// the invalid value.
//
// The invalid value propagates through every operator, compares neither less nor greater than any
// value, and both `<=` and `>=` hold against it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "Platform/Core/IntegerMath.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/MediaTime.h"

namespace CoreMediaPlus {

class Rational {
public:
    /// The zero value 0/1.
    constexpr Rational() : numerator_(0), denominator_(1) {}

    /// Normalising constructor: reduces by the greatest common divisor and moves the sign to the
    /// numerator. A zero denominator, or -2^63 in either argument, gives the invalid value.
    constexpr Rational(std::int64_t numerator, std::int64_t denominator) : numerator_(0), denominator_(0) {
        if (denominator == 0 || numerator == INT64_MIN || denominator == INT64_MIN) return;
        const auto g = static_cast<std::int64_t>(
            Platform::Core::gcd(Platform::Core::magnitude(numerator), Platform::Core::magnitude(denominator)));
        const std::int64_t sign = denominator > 0 ? 1 : -1;
        numerator_ = numerator / g * sign;
        denominator_ = denominator / g * sign;
    }

    /// From a media time: invalid or indefinite media times give the invalid value; otherwise
    /// value / timescale (other flags and the epoch are not looked at, so the infinities, whose
    /// timescale is 0, give the invalid value too).
    explicit Rational(const Platform::Core::MediaTime& time);

    /// From seconds through `MediaTime::fromSeconds` (nearest tick of the timescale).
    static Rational fromSeconds(double seconds, std::int32_t preferredTimescale);

    static constexpr Rational zero() { return Rational(); }
    static constexpr Rational invalid() { return Rational(0, 0); }

    constexpr std::int64_t numerator() const { return numerator_; }
    constexpr std::int64_t denominator() const { return denominator_; }
    constexpr bool isValid() const { return denominator_ != 0; }

    /// numerator / denominator in double precision; 0.0 for the invalid value.
    double seconds() const;

    /// As a media time with value = numerator and timescale = denominator; the invalid value gives
    /// `MediaTime::invalid()`. A denominator above INT32_MAX cannot be a timescale: such a value is
    /// converted to nanosecond ticks (timescale 1000000000), rounded to the nearest tick, and flagged
    /// as rounded (it is never exact, and never exactly half-way). The tick count always fits, since
    /// such a value lies within ±2^32 seconds.
    Platform::Core::MediaTime mediaTime() const;

    /// Index of the frame holding this time at the given frame rate: (time · rate) truncated toward
    /// zero, so negative times round toward zero. An invalid time or rate gives 0, and so does a
    /// frame index that does not fit a signed 64-bit integer.
    std::int64_t frameNumber(const Rational& rate) const;

    /// |numerator| over the same denominator; the invalid value stays invalid.
    constexpr Rational abs() const {
        Rational r = *this;
        if (r.numerator_ < 0) r.numerator_ = -r.numerator_;
        return r;
    }

    /// "numerator/denominator" ("1/2", "-3/4", "0/1", "24/1"), or "invalid".
    std::string description() const;

    /// The two-element array [numerator, denominator].
    Platform::Core::Json::Value toJson() const;
    /// Reads the first two elements of an array as signed 64-bit integers (further elements are
    /// ignored) and normalises them. Throws `Json::DecodeError` for a non-array, fewer than two
    /// elements, or an element that is not an integer within the signed 64-bit range.
    static Rational fromJson(const Platform::Core::Json::Value& json);

    friend Rational operator+(const Rational& x, const Rational& y);
    friend Rational operator-(const Rational& x, const Rational& y);
    friend Rational operator*(const Rational& x, const Rational& y);
    /// Division by zero gives the invalid value.
    friend Rational operator/(const Rational& x, const Rational& y);

    friend constexpr bool operator==(const Rational&, const Rational&) = default;

    /// Exact cross-multiplication a·d < c·b; no validity test, see the type comment.
    friend constexpr bool operator<(const Rational& x, const Rational& y) {
        using Platform::Core::Int128;
        return static_cast<Int128>(x.numerator_) * y.denominator_ < static_cast<Int128>(y.numerator_) * x.denominator_;
    }
    friend constexpr bool operator>(const Rational& x, const Rational& y) { return y < x; }
    friend constexpr bool operator<=(const Rational& x, const Rational& y) { return !(y < x); }
    friend constexpr bool operator>=(const Rational& x, const Rational& y) { return !(x < y); }

private:
    /// A fraction already in lowest terms with a positive denominator; the invalid value when either
    /// part leaves the symmetric signed 64-bit range.
    static Rational fromWide(Platform::Core::Int128 numerator, Platform::Core::Int128 denominator);
    /// x + y/yDenominator for valid operands in lowest terms.
    static Rational sum(const Rational& x, std::int64_t yNumerator, std::int64_t yDenominator);

    std::int64_t numerator_;
    std::int64_t denominator_;
};

/// Prints `description()`.
std::ostream& operator<<(std::ostream& out, const Rational& value);

}  // namespace CoreMediaPlus

template <>
struct std::hash<CoreMediaPlus::Rational> {
    std::size_t operator()(const CoreMediaPlus::Rational& value) const noexcept {
        std::size_t seed = std::hash<std::int64_t>{}(value.numerator());
        seed ^= std::hash<std::int64_t>{}(value.denominator()) + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};
