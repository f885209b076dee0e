#pragma once
// Source-over of premultiplied spans in SIMD (Highway, picked at run time): the same multiplies and adds, in the
// same order, as the per-pixel loop of the blend node; and the search for the pixels a source paints.

#include <cstdint>

namespace Platform::Imaging::Internal {

/// backdrop ← source + backdrop·(1 − source alpha), per component of the leading pixels of `width` that whole
/// vectors take. Returns the number of pixels done; the rest are the caller's.
int sourceOverSpan(const float* source, float* backdrop, int width);
/// The same on spans of four planes `planeStride` floats apart (red, green, blue, alpha).
int sourceOverPlanes(const float* source, float* backdrop, int width, int planeStride);

/// Bit i of `bits` (bit i % 64 of word i / 64, the words zeroed first) set where the 4-byte pixel i of the `count`
/// at `row` has a byte that is not zero; `bits` holds (count + 63) / 64 words.
void markNonZeroPixels(const std::uint8_t* row, int count, std::uint64_t* bits);

}  // namespace Platform::Imaging::Internal
