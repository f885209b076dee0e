#pragma once
// The luma histogram of one frame, from its BGRA pixels or from the luma plane of its Y'CbCr pixels, and the
// cosine similarity of two histograms: what scene-cut detection compares from frame to frame.
//
// A pixel's luma is 0.0722 × B + (0.7152 × G + 0.2126 × R) in 32-bit floats, in that order, and falls into
// the bin of its integer part (at most 255); bins hold the share of the frame's pixels, so they sum to 1.
// Pixels are counted in integers, so a frame of any size counts every pixel (a float count stops growing at
// 2^24). The results are exact and repeatable: this code is built without contraction of multiply-adds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace AIFeatures {

inline constexpr int lumaBinCount = 256;
using LumaHistogram = std::array<float, lumaBinCount>;

/// The histogram of `width` × `height` BGRA pixels whose rows lie `bytesPerRow` apart (bytes past a row's last
/// pixel are never read). No pixels at all (`base` null) give 256 zeros, unnormalised; a frame of no pixels
/// gives bins of 0 / 0.
LumaHistogram computeLumaHistogram(const std::uint8_t* base, int width, int height, std::ptrdiff_t bytesPerRow);

/// The histogram of a Y'CbCr picture's luma plane: `width` × `height` samples whose rows lie `bytesPerRow` apart,
/// one byte each at 8 `bitsPerSample`, else the low bits of a little-endian 16-bit word (9 to 16 bits; larger values
/// count as the largest). Each sample stands for the grey of its level: its Y' expanded to 0…255 from the limited
/// range (16…235 at 8 bits, scaled for more bits; below and above clamped) or the full range, rounded down to a
/// byte, falls into the bin computeLumaHistogram gives that grey's BGRA pixel. So an 8-bit grey picture lands in
/// the same bins on either road (the media layer's conversion rounds down too); a coloured pixel lands by its own Y'
/// (the BGRA road recomputes luma from R, G, B after clipping to 0…255). Null `base` and empty pictures as
/// computeLumaHistogram.
LumaHistogram computeLumaPlaneHistogram(const std::uint8_t* base, int width, int height, std::ptrdiff_t bytesPerRow,
                                        int bitsPerSample, bool fullRange);

/// The cosine of the angle between `a` and `b`: 0 when their lengths differ, when either is all zeros, or when
/// the product of their norms is not a number.
float correlate(std::span<const float> a, std::span<const float> b);

}  // namespace AIFeatures
