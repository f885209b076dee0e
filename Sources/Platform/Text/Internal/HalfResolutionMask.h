#pragma once
// A soft shadow's coverage is blurred at half resolution (a wide blur loses nothing visible there) and then spread
// over the picture's pixels. Cairo did that spreading as it painted, sampling the half-size mask with its bilinear
// filter at every pixel — most of a title's drawing. Here the same samples are taken once into a mask of the
// picture's resolution, which Cairo then paints pixel for pixel: the same bytes at a fraction of the cost.

#include <cstddef>
#include <cstdint>

namespace Platform::Text::Internal {

/// The pixels whose bilinear samples of a `width` × `height` mask placed at twice its size (mask pixel (0, 0) over
/// picture pixels (0, 0)–(1, 1)) are not all outside it: picture columns −1 to 2·width, rows −1 to 2·height.
constexpr int doubledMaskSide(int side) { return 2 * side + 2; }

/// Writes into `out` (rows `outBytesPerRow` apart) the doubledMaskSide(width) × doubledMaskSide(height) samples
/// of `mask` (rows `bytesPerRow` apart) that a bilinear filter with 7-bit weights takes at the picture's pixel
/// centres, outside the mask counting as 0 — out[0] is picture pixel (−1, −1). Each sample is the four nearest
/// mask pixels weighted ¼ and ¾ per axis in 1/256ths, the sum's fraction dropped, as pixman's filter computes it.
void doubleMaskBilinear(const std::uint8_t* mask, int width, int height, std::ptrdiff_t bytesPerRow, std::uint8_t* out,
                        std::ptrdiff_t outBytesPerRow);

/// Row `row` (0 to doubledMaskSide(height) − 1) of what doubleMaskBilinear writes, into `out`
/// (doubledMaskSide(width) bytes); `scratch` holds width + 2 numbers.
void doubleMaskRow(const std::uint8_t* mask, int width, int height, std::ptrdiff_t bytesPerRow, int row,
                   std::uint16_t* scratch, std::uint8_t* out);

}  // namespace Platform::Text::Internal
