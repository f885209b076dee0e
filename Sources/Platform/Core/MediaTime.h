#pragma once
// MediaTime: a media timestamp as the media layer exchanges it — a tick count `value` at `timescale`
// ticks per second, with flags for validity, rounding and the non-numeric times, and an epoch.
//
// Only a valid, non-indefinite, non-infinite time is numeric; its value in seconds is
// value / timescale. The infinities and the indefinite time carry value 0 and timescale 0.

#include <cstdint>

namespace Platform::Core {

struct MediaTime {
    /// Bits of `flags`.
    struct Flags {
        static constexpr std::uint32_t valid = 1u << 0;
        static constexpr std::uint32_t hasBeenRounded = 1u << 1;
        static constexpr std::uint32_t positiveInfinity = 1u << 2;
        static constexpr std::uint32_t negativeInfinity = 1u << 3;
        static constexpr std::uint32_t indefinite = 1u << 4;
    };

    std::int64_t value = 0;
    std::int32_t timescale = 0;
    std::uint32_t flags = 0;
    std::int64_t epoch = 0;

    /// The invalid time (no flags); also what the default constructor makes.
    constexpr MediaTime() = default;

    /// value ticks at `timescale` ticks per second. Valid exactly when the timescale is positive;
    /// any other timescale gives the invalid time.
    constexpr MediaTime(std::int64_t ticks, std::int32_t ticksPerSecond)
        : value(ticksPerSecond > 0 ? ticks : 0),
          timescale(ticksPerSecond > 0 ? ticksPerSecond : 0),
          flags(ticksPerSecond > 0 ? Flags::valid : 0u) {}

    static constexpr MediaTime invalid() { return MediaTime(); }
    static constexpr MediaTime indefinite() { return special(Flags::valid | Flags::indefinite); }
    static constexpr MediaTime positiveInfinity() { return special(Flags::valid | Flags::positiveInfinity); }
    static constexpr MediaTime negativeInfinity() { return special(Flags::valid | Flags::negativeInfinity); }

    /// `seconds` as the nearest tick of `preferredTimescale`, halves rounded away from zero; the
    /// `hasBeenRounded` flag is set when the tick count is not exact. Not-a-number and infinite
    /// seconds, a timescale ≤ 0, and a tick count outside ±(2^63 − 1) give the invalid time.
    /// The rounding is exact: it works on the double's binary value, not on a rounded product.
    static MediaTime fromSeconds(double seconds, std::int32_t preferredTimescale);

    constexpr bool isValid() const { return (flags & Flags::valid) != 0; }
    constexpr bool isIndefinite() const { return isValid() && (flags & Flags::indefinite) != 0; }
    constexpr bool isPositiveInfinity() const { return isValid() && (flags & Flags::positiveInfinity) != 0; }
    constexpr bool isNegativeInfinity() const { return isValid() && (flags & Flags::negativeInfinity) != 0; }
    /// Valid and neither indefinite nor infinite: value / timescale is a number of seconds.
    constexpr bool isNumeric() const {
        return isValid() && (flags & (Flags::indefinite | Flags::positiveInfinity | Flags::negativeInfinity)) == 0;
    }
    constexpr bool hasBeenRounded() const { return (flags & Flags::hasBeenRounded) != 0; }

    /// Field-wise: equal ticks at different timescales are different records.
    friend constexpr bool operator==(const MediaTime&, const MediaTime&) = default;

private:
    static constexpr MediaTime special(std::uint32_t specialFlags) {
        MediaTime t;
        t.flags = specialFlags;
        return t;
    }
};

}  // namespace Platform::Core
