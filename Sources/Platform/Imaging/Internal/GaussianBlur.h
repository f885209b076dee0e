#pragma once
// Separable Gaussian blur of a float plane (any channel count), rows then columns, in parallel: a
// sampled kernel for small σ and a fourth-order recursive (Deriche) filter from σ = 3 on. See
// BlurFilters.h for the definition.

#include "Platform/Imaging/Internal/ImageNode.h"

namespace Platform::Imaging::Internal {

/// Standard deviations from which the recursive filter is used.
inline constexpr double recursiveBlurThreshold = 3.0;

/// Blurs `input` (zero outside its rectangle) with standard deviation `sigma` and returns the result
/// over `output`.
FloatPlane gaussianBlurPlane(const FloatPlane& input, const PixelRect& output, double sigma);

}  // namespace Platform::Imaging::Internal
