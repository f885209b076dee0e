#include "Platform/Text/Internal/HalfResolutionMask.h"

#include <algorithm>
#include <vector>

namespace Platform::Text::Internal {

// A picture pixel at offset d from the mask's first pixel samples the mask at (d + ½) / 2: an even d = 2m a quarter
// before the centre of mask pixel m (weights ¼ on m − 1, ¾ on m), an odd d = 2m + 1 a quarter after it (¾ on m,
// ¼ on m + 1). So the doubled mask's entries 2m and 2m + 1 (d = 2m − 1 and 2m) both take mask pixels m − 1 and m.
// With weights of 64 and 192 every term carries 64 = 2^6 per axis, so the sum over 2^16 is (3·a + b) of the rows'
// (3·a + b) over 2^4: exactly the same, in 16-bit numbers.
void doubleMaskBilinear(const std::uint8_t* mask, int width, int height, std::ptrdiff_t bytesPerRow, std::uint8_t* out,
                        std::ptrdiff_t outBytesPerRow) {
    const int outHeight = doubledMaskSide(height);
    // Mask pixel m − 1 at index m, a zero on both sides, so that every entry's two taps are in range.
    const std::size_t padded = std::size_t(width) + 2;
    std::vector<std::uint16_t> above(padded), below(padded), rows(padded);
    const auto loadRow = [&](int row, std::vector<std::uint16_t>& into) {
        std::fill(into.begin(), into.end(), std::uint16_t(0));
        if (row < 0 || row >= height) return;
        const std::uint8_t* source = mask + row * bytesPerRow;
        for (int x = 0; x < width; ++x) into[std::size_t(x) + 1] = source[x];
    };
    for (int j = 0; j < outHeight; ++j) {
        // Rows likewise: entry j takes mask rows j / 2 − 1 and j / 2, weighted ¾, ¼ for an even j and ¼, ¾ for an odd.
        loadRow(j / 2 - 1, above);
        loadRow(j / 2, below);
        const bool even = j % 2 == 0;
        for (std::size_t m = 0; m < padded; ++m)
            rows[m] = std::uint16_t(even ? 3 * above[m] + below[m] : above[m] + 3 * below[m]);
        std::uint8_t* to = out + j * outBytesPerRow;
        for (int m = 0; m <= width; ++m) {
            const unsigned left = rows[std::size_t(m)], right = rows[std::size_t(m) + 1];
            to[2 * m] = std::uint8_t((3 * left + right) >> 4);
            to[2 * m + 1] = std::uint8_t((left + 3 * right) >> 4);
        }
    }
}

}  // namespace Platform::Text::Internal
