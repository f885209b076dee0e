#pragma once
// Internal to AIFeatures: how often each byte value occurs in a picture plane of one byte per sample — the
// counting behind the luma histograms of Y'CbCr frames (LumaHistogram.cpp).

#include <array>
#include <cstddef>
#include <cstdint>

namespace AIFeatures::Internal {

/// Adds to `counts[v]` the number of samples of value v among `width` × `height` bytes whose rows lie
/// `bytesPerRow` apart (bytes past a row's end are never read).
void addByteLevelCounts(const std::uint8_t* base, int width, int height, std::ptrdiff_t bytesPerRow,
                        std::array<std::uint64_t, 256>& counts);

}  // namespace AIFeatures::Internal
