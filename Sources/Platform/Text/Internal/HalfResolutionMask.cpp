#include "Platform/Text/Internal/HalfResolutionMask.h"

#include <algorithm>
#include <vector>

namespace Platform::Text::Internal {

// A picture pixel at offset d from the mask's first pixel samples the mask at (d + ½) / 2: an even d = 2m a quarter
// before the centre of mask pixel m (weights ¼ on m − 1, ¾ on m), an odd d = 2m + 1 a quarter after it (¾ on m,
// ¼ on m + 1). So the doubled mask's entries 2m and 2m + 1 (d = 2m − 1 and 2m) both take mask pixels m − 1 and m.
// With weights of 64 and 192 every term carries 64 = 2^6 per axis, so the sum over 2^16 is (3·a + b) of the rows'
// (3·a + b) over 2^4: exactly the same, in 16-bit numbers.
void doubleMaskRow(const std::uint8_t* mask, int width, int height, std::ptrdiff_t bytesPerRow, int row,
                   std::uint16_t* scratch, std::uint8_t* out) {
    // Rows likewise: entry j takes mask rows j / 2 − 1 and j / 2, weighted ¾, ¼ for an even j and ¼, ¾ for an odd.
    // Mask pixel m − 1 at index m, a zero on both sides, so that every entry's two taps are in range.
    const int aboveRow = row / 2 - 1, belowRow = row / 2;
    const std::uint8_t* above = aboveRow >= 0 && aboveRow < height ? mask + aboveRow * bytesPerRow : nullptr;
    const std::uint8_t* below = belowRow < height ? mask + belowRow * bytesPerRow : nullptr;
    const unsigned aboveWeight = row % 2 == 0 ? 3 : 1, belowWeight = 4 - aboveWeight;
    scratch[0] = scratch[width + 1] = 0;
    for (int x = 0; x < width; ++x)
        scratch[x + 1] = std::uint16_t((above ? aboveWeight * above[x] : 0u) + (below ? belowWeight * below[x] : 0u));
    for (int m = 0; m <= width; ++m) {
        const unsigned left = scratch[m], right = scratch[m + 1];
        out[2 * m] = std::uint8_t((3 * left + right) >> 4);
        out[2 * m + 1] = std::uint8_t((left + 3 * right) >> 4);
    }
}

void doubleMaskBilinear(const std::uint8_t* mask, int width, int height, std::ptrdiff_t bytesPerRow, std::uint8_t* out,
                        std::ptrdiff_t outBytesPerRow) {
    std::vector<std::uint16_t> scratch(std::size_t(width) + 2);
    for (int j = 0; j < doubledMaskSide(height); ++j)
        doubleMaskRow(mask, width, height, bytesPerRow, j, scratch.data(), out + j * outBytesPerRow);
}

}  // namespace Platform::Text::Internal
