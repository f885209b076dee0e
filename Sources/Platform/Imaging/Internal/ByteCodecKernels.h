#pragma once
// The opaque-pixel loop of the 8-bit sRGB encoder in SIMD (Highway, the widest instruction set the processor
// has, chosen at run time): the transfer curve is computed, not looked up, since table reads a lane at a time
// (gathers) cost more than the arithmetic.

#include <cstdint>

namespace Platform::Imaging::Internal {

/// Component order in memory of an 8-bit four-channel pixel: the index of R, G, B and A.
struct ByteOrder {
    int r, g, b, a;
};

/// Writes the leading opaque pixels (alpha at or above 1) of `width` premultiplied working pixels as sRGB
/// bytes in `order` (R, G, B, A or B, G, R, A; other orders are left to the caller), alpha 255; components are clamped
/// to [0, 1] first (NaN to 0). Each byte is within one level of the correctly rounded curve (the curve is off by less
/// than 0.1 of a level). Stops before the first vector's worth of pixels holding one that is not opaque, and before a
/// tail too short for a vector; returns the number of pixels written.
int encodeOpaqueSrgbBytes(const float* in, int width, ByteOrder order, std::uint8_t* out);

/// The same from four planes `planeStride` floats apart (red, green, blue, alpha).
int encodeOpaqueSrgbBytesFromPlanes(const float* planes, int width, int planeStride, ByteOrder order,
                                    std::uint8_t* out);

/// The first float bit pattern in [fromBits, toBits] (non-negative floats: at most 0x7FFFFFFF) whose code the encoder's
/// way (a floor and an exact addition) differs from the curve's definition (a truncating conversion); −1 if none (also
/// where there is no vector encoder).
std::int64_t firstSrgbByteMismatch(std::uint32_t fromBits, std::uint32_t toBits);

}  // namespace Platform::Imaging::Internal
