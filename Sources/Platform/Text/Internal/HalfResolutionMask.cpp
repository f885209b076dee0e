#include "Platform/Text/Internal/HalfResolutionMask.h"

#include <algorithm>
#include <vector>

namespace Platform::Text::Internal {

// A picture pixel at offset d from the mask's first pixel samples the mask at (d + ½) / 2: an even d = 2m a quarter
// before the centre of mask pixel m (weights ¼ on m − 1, ¾ on m), an odd d = 2m + 1 a quarter after it (¾ on m,
// ¼ on m + 1). So the doubled mask's entries 2m and 2m + 1 (d = 2m − 1 and 2m) both take mask pixels m − 1 and m.
void doubleMaskBilinear(const std::uint8_t* mask, int width, int height, std::ptrdiff_t bytesPerRow, std::uint8_t* out,
                        std::ptrdiff_t outBytesPerRow) {
    const int outHeight = doubledMaskSide(height);
    // Mask pixel m − 1 at index m: a zero on both sides, so that every entry's two taps are in range.
    std::vector<std::uint32_t> above(std::size_t(width) + 2), below(std::size_t(width) + 2),
        rows(std::size_t(width) + 2);
    const auto loadRow = [&](int row, std::vector<std::uint32_t>& into) {
        std::fill(into.begin(), into.end(), 0u);
        if (row < 0 || row >= height) return;
        const std::uint8_t* source = mask + row * bytesPerRow;
        for (int x = 0; x < width; ++x) into[std::size_t(x) + 1] = source[x];
    };
    for (int j = 0; j < outHeight; ++j) {
        // Rows likewise: entry j takes mask rows j / 2 − 1 and j / 2, weighted ¾, ¼ for an even j and ¼, ¾ for an odd.
        const int first = j / 2 - 1;
        const std::uint32_t firstWeight = j % 2 == 0 ? 192 : 64, secondWeight = 256 - firstWeight;
        loadRow(first, above);
        loadRow(first + 1, below);
        for (std::size_t m = 0; m < rows.size(); ++m) rows[m] = above[m] * firstWeight + below[m] * secondWeight;
        std::uint8_t* to = out + j * outBytesPerRow;
        for (int m = 0; m <= width; ++m) {
            const std::uint32_t left = rows[std::size_t(m)], right = rows[std::size_t(m) + 1];
            to[2 * m] = std::uint8_t((left * 192 + right * 64) >> 16);
            to[2 * m + 1] = std::uint8_t((left * 64 + right * 192) >> 16);
        }
    }
}

}  // namespace Platform::Text::Internal
