#pragma once
// Exact integer helpers for time arithmetic: 128-bit intermediates, greatest common divisors and
// divisions with an explicit rounding rule. Products of two signed 64-bit values always fit the
// 128-bit types, so callers form them freely and check the range once at the end.

#include <bit>
#include <cstdint>

namespace Platform::Core {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

inline constexpr std::int64_t int64Max = INT64_MAX;

/// |v| without overflow, also for INT64_MIN.
constexpr std::uint64_t magnitude(std::int64_t v) {
    return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

constexpr UInt128 magnitude(Int128 v) { return v < 0 ? UInt128{0} - static_cast<UInt128>(v) : static_cast<UInt128>(v); }

/// True when v lies in [-(2^63 - 1), 2^63 - 1]: the symmetric range, so that negating the result is safe.
constexpr bool fitsSymmetricInt64(Int128 v) {
    return v >= -static_cast<Int128>(int64Max) && v <= static_cast<Int128>(int64Max);
}

/// Greatest common divisor; gcd(0, v) = v. One remainder step first brings operands of very
/// different size together (a frame count against a timescale), then the binary loop finishes.
constexpr std::uint64_t gcd(std::uint64_t u, std::uint64_t v) {
    if (u < v) {
        const std::uint64_t t = u;
        u = v;
        v = t;
    }
    if (v == 0) return u;
    u %= v;
    if (u == 0) return v;
    const int shift = std::countr_zero(u | v);
    u >>= std::countr_zero(u);
    do {
        v >>= std::countr_zero(v);
        if (u > v) {
            const std::uint64_t t = u;
            u = v;
            v = t;
        }
        v -= u;
    } while (v != 0);
    return u << shift;
}

/// Greatest common divisor of a 128-bit and a non-zero 64-bit value.
constexpr std::uint64_t gcd(UInt128 u, std::uint64_t v) { return gcd(v, static_cast<std::uint64_t>(u % v)); }

/// n / d rounded to the nearest integer, halves away from zero. Requires d > 0.
constexpr Int128 divideRoundingHalfAwayFromZero(Int128 n, Int128 d) {
    const UInt128 un = magnitude(n);
    const auto ud = static_cast<UInt128>(d);
    UInt128 q = un / ud;
    const UInt128 r = un % ud;
    if (r >= ud - r) ++q;  // r >= d/2 without overflow
    return n < 0 ? -static_cast<Int128>(q) : static_cast<Int128>(q);
}

/// n / d rounded toward negative infinity. Requires d > 0.
constexpr Int128 divideFloor(Int128 n, Int128 d) {
    Int128 q = n / d;
    if (n % d != 0 && n < 0) --q;
    return q;
}

/// n / d rounded toward positive infinity. Requires d > 0.
constexpr Int128 divideCeiling(Int128 n, Int128 d) {
    Int128 q = n / d;
    if (n % d != 0 && n > 0) ++q;
    return q;
}

}  // namespace Platform::Core
