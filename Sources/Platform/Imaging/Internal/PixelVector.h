#pragma once
// One RGBA pixel as a GCC vector, so per-pixel loops run four components at once even where the
// optimiser would not vectorise them (-O2, possibly aliasing spans). Element-wise arithmetic on it gives
// the same numbers as the scalar code.

#include <cstring>

namespace Platform::Imaging::Internal {

using PixelVector = float __attribute__((vector_size(16)));

inline PixelVector loadPixel(const float* p) {
    PixelVector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void storePixel(float* p, PixelVector v) { std::memcpy(p, &v, sizeof v); }

}  // namespace Platform::Imaging::Internal
