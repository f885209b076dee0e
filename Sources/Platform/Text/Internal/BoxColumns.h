#pragma once
// The column passes of a shadow's box blur (AlphaBlur.h), on as many columns at a time as the machine's vectors hold:
// a pass down the columns keeps a running sum per column, so whole rows are added, taken away and averaged at once.

#include <cstddef>
#include <cstdint>

namespace Platform::Text::Internal {

/// The widest box boxColumns takes: its sums and averages stay inside 32 bits.
constexpr int maxBoxColumnsRadius = 256;

/// One box pass down the columns of `width` × `height` bytes (rows `bytesPerRow` apart), `source` into `target` (which
/// must not overlap): each byte becomes the mean of the 2·radius + 1 bytes of its column centred on it, outside the
/// plane counting as 0, rounded as (sum · (⌊2^24 / n⌋ + 1) + 2^23) / 2^24 for n bytes, at most 255. `sums` holds
/// `width` numbers. `radius` from 1 to maxBoxColumnsRadius.
void boxColumns(const std::uint8_t* source, std::uint8_t* target, int width, int height, std::ptrdiff_t bytesPerRow,
                int radius, std::uint32_t* sums);

}  // namespace Platform::Text::Internal
