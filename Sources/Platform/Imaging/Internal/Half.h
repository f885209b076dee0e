#pragma once
// IEEE 754 half-precision conversion (round to nearest even), for 64-bit RGBA half-float buffers.

#include <bit>
#include <cstdint>

namespace Platform::Imaging::Internal {

inline float halfToFloat(std::uint16_t h) {
    const std::uint32_t sign = std::uint32_t(h & 0x8000u) << 16;
    const std::uint32_t exponent = (h >> 10) & 0x1fu;
    const std::uint32_t mantissa = h & 0x3ffu;
    if (exponent == 0) {
        // Zero or subnormal: mantissa · 2^-24.
        const float magnitude = float(mantissa) * (1.0f / 16777216.0f);
        return sign ? -magnitude : magnitude;
    }
    if (exponent == 31) return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
    return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

inline std::uint16_t floatToHalf(float f) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
    const std::uint16_t sign = std::uint16_t((bits >> 16) & 0x8000u);
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    if (magnitude >= 0x7f800000u) {  // infinity or NaN
        return std::uint16_t(sign | 0x7c00u | (magnitude > 0x7f800000u ? 0x200u : 0u));
    }
    if (magnitude >= 0x477ff000u) return std::uint16_t(sign | 0x7c00u);  // rounds above the largest half
    if (magnitude < 0x38800000u) {
        // Subnormal half (or zero): scale so that the half's mantissa unit becomes 1, then round.
        const float scaled = std::bit_cast<float>(magnitude) * 16777216.0f;
        const float rounded = scaled + 12582912.0f - 12582912.0f;  // round half to even via float addition
        return std::uint16_t(sign | std::uint16_t(rounded));
    }
    // Normal: rebias the exponent and round the 13 dropped bits to nearest even.
    const std::uint32_t rebiased = magnitude - (112u << 23);
    const std::uint32_t roundBit = 0x1000u;
    const std::uint32_t lsb = (rebiased >> 13) & 1u;
    const std::uint32_t rounded = rebiased + (roundBit - 1) + lsb;
    return std::uint16_t(sign | (rounded >> 13));
}

}  // namespace Platform::Imaging::Internal
