#pragma once
// Source-over of premultiplied spans in SIMD (Highway, picked at run time): the same multiplies and adds, in the
// same order, as the per-pixel loop of the blend node.

namespace Platform::Imaging::Internal {

/// backdrop ← source + backdrop·(1 − source alpha), per component of the leading pixels of `width` that whole
/// vectors take. Returns the number of pixels done; the rest are the caller's.
int sourceOverSpan(const float* source, float* backdrop, int width);
/// The same on spans of four planes `planeStride` floats apart (red, green, blue, alpha).
int sourceOverPlanes(const float* source, float* backdrop, int width, int planeStride);

}  // namespace Platform::Imaging::Internal
