#pragma once
// TimeRange: the half-open span of exact time [start, start + duration).
//
// Construction validates nothing: a zero duration is an empty range, a negative duration is stored
// as given, and invalid values are stored as given (their end is then invalid, and the `Rational`
// ordering rules decide every test made with them).

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <optional>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Json.h"

namespace CoreMediaPlus {

class TimeRange {
public:
    /// [0, 0).
    constexpr TimeRange() = default;
    constexpr TimeRange(Rational start, Rational duration) : start_(start), duration_(duration) {}

    /// The range from `start` to `end`: duration = end − start (invalid when either is invalid;
    /// negative, without error, when end is before start).
    static TimeRange fromStartEnd(Rational start, Rational end) { return TimeRange(start, end - start); }

    static constexpr TimeRange zero() { return TimeRange(); }

    constexpr Rational start() const { return start_; }
    constexpr Rational duration() const { return duration_; }
    /// The first instant after the range: start + duration.
    Rational end() const { return start_ + duration_; }

    /// start <= time < end.
    bool contains(const Rational& time) const;
    /// Each range starts before the other ends; ranges that only touch do not overlap.
    bool overlaps(const TimeRange& other) const;
    /// The common part, or nothing when the ranges are disjoint, touch, or share no length.
    std::optional<TimeRange> intersection(const TimeRange& other) const;
    /// The smallest range covering both, any gap between them included.
    TimeRange unionWith(const TimeRange& other) const;

    /// {"start": [n, d], "duration": [n, d]}.
    Platform::Core::Json::Value toJson() const;
    /// Requires both keys (other keys are ignored); throws `Json::DecodeError` otherwise.
    static TimeRange fromJson(const Platform::Core::Json::Value& json);

    friend constexpr bool operator==(const TimeRange&, const TimeRange&) = default;

private:
    Rational start_;
    Rational duration_;
};

/// Prints "[start, +duration)".
std::ostream& operator<<(std::ostream& out, const TimeRange& range);

}  // namespace CoreMediaPlus

template <>
struct std::hash<CoreMediaPlus::TimeRange> {
    std::size_t operator()(const CoreMediaPlus::TimeRange& range) const noexcept {
        std::size_t seed = 0;
        for (std::int64_t part : {range.start().numerator(), range.start().denominator(), range.duration().numerator(),
                                  range.duration().denominator()})
            seed ^= std::hash<std::int64_t>{}(part) + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};
