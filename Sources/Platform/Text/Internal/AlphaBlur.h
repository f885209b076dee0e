#pragma once
// A soft shadow's blur: three box blurs in a row approximate a Gaussian of the given standard deviation on
// a plane of 8-bit coverage. Outside the plane counts as 0, so a caller pads the plane by `blurReach`
// first. Each pass keeps running sums, so the cost does not grow with the radius.

#include <array>
#include <cstddef>
#include <cstdint>

namespace Platform::Text::Internal {

/// The radii of the three boxes, each run along the rows and then down the columns, whose succession has the
/// variance of a Gaussian of `sigma` (at most 128).
std::array<int, 3> blurBoxRadii(double sigma);

/// How far the blur spreads coverage beyond its source, in whole pixels.
int blurReach(double sigma);

/// Blurs `width` × `height` bytes in place, rows `bytesPerRow` apart. Does nothing for sigma below 0.3; a sigma above
/// 128 is taken as 128.
void blurAlpha(std::uint8_t* plane, int width, int height, std::ptrdiff_t bytesPerRow, double sigma);

}  // namespace Platform::Text::Internal
