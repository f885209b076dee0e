#pragma once
// The 8-bit pixel codec's loops in SIMD (Highway, the widest instruction set the processor has, chosen at run time).
// The opaque-pixel loop of the sRGB encoder computes the transfer curve rather than looking it up, since table reads a
// lane at a time (gathers) cost more than the arithmetic; the decoder reads its tables a vector at a time, as there is
// no cheaper way to the same bits.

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

/// Decodes the leading pixels of `width` 8-bit pixels in `order` (alpha last) through a colour space's tables, with
/// the same bits as the scalar decoder: straight colour `table[byte]` (256 entries) for opaque pixels, and for all
/// pixels under `straight` alpha; for translucent premultiplied ones `premultiplied[alpha · 256 + byte]` (the 65536
/// entries of ColorCodec::premultipliedDecode, row 0 all zero); each component then times alpha / 255, alpha as
/// `float(byte) · (1 / 255)`. Writes premultiplied RGBA floats to `out`. A null `premultiplied` stops before the first
/// vector's worth of premultiplied pixels holding a translucent one (so that the table is made only when a pixel needs
/// it); every call stops before a tail too short for a vector. Returns the number of pixels written.
int decodeBytesThroughTables(const std::uint8_t* row, int width, ByteOrder order, bool straight, const float* table,
                             const float* premultiplied, float* out);

/// The first float bit pattern in [fromBits, toBits] (non-negative floats: at most 0x7FFFFFFF) whose code the encoder's
/// way (a floor and an exact addition) differs from the curve's definition (a truncating conversion); −1 if none (also
/// where there is no vector encoder).
std::int64_t firstSrgbByteMismatch(std::uint32_t fromBits, std::uint32_t toBits);

}  // namespace Platform::Imaging::Internal
