#pragma once
// A smooth, phase-shifted picture for benchmarks: gradients in blue and red, a wave in green, opaque.

#include <cstddef>
#include <cstdint>

namespace Bench {

/// Fills `height` rows of `width` 8-bit BGRA pixels, `bytesPerRow` apart, starting at `pixels`.
void fillTestPattern(std::uint8_t* pixels, int width, int height, std::ptrdiff_t bytesPerRow, double phase);

}  // namespace Bench
