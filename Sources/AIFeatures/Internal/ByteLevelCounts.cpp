// Compiled once per SIMD target by Highway's foreach_target; the dispatching function is at the end.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "AIFeatures/Internal/ByteLevelCounts.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstring>

#include "AIFeatures/Internal/ByteLevelCounts.h"

HWY_BEFORE_NAMESPACE();
namespace AIFeatures::Internal {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Counting a histogram is scattered increments, which no vector unit does; vectors find the stretches of one
// value (flat areas, borders, letterboxing), which count as a whole. Elsewhere four tables take turns so that
// neighbouring samples of the same value do not wait on one counter; a table takes at most a flush's samples, inside
// 32 bits.
void AddByteLevelCounts(const std::uint8_t* base, int width, int height, std::ptrdiff_t bytesPerRow,
                        std::array<std::uint64_t, 256>& counts) {
    const hn::CappedTag<std::uint8_t, 16> d;  // short enough to find the stretches between edges
    const int lanes = static_cast<int>(hn::Lanes(d));
    std::array<std::array<std::uint32_t, 256>, 4> tables{};
    std::int64_t sinceFlush = 0;
    const auto flush = [&] {
        for (const auto& table : tables)
            for (std::size_t v = 0; v < 256; ++v) counts[v] += table[v];
        tables = {};
        sinceFlush = 0;
    };
    const auto countWords = [&](const std::uint8_t* from, int length) {
        int x = 0;
        for (; x + 8 <= length; x += 8) {
            std::uint64_t word;
            std::memcpy(&word, from + x, sizeof word);
            ++tables[0][word & 0xFF];
            ++tables[1][(word >> 8) & 0xFF];
            ++tables[2][(word >> 16) & 0xFF];
            ++tables[3][(word >> 24) & 0xFF];
            ++tables[0][(word >> 32) & 0xFF];
            ++tables[1][(word >> 40) & 0xFF];
            ++tables[2][(word >> 48) & 0xFF];
            ++tables[3][word >> 56];
        }
        for (; x < length; ++x) ++tables[0][from[x]];
    };
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * bytesPerRow;
        int x = 0;
        for (; x + lanes <= width; x += lanes) {
            const auto block = hn::LoadU(d, row + x);
            if (hn::AllTrue(d, hn::Eq(block, hn::Set(d, row[x]))))
                tables[0][row[x]] += static_cast<std::uint32_t>(lanes);
            else countWords(row + x, lanes);
        }
        countWords(row + x, width - x);
        sinceFlush += width;
        if (sinceFlush >= (std::int64_t{1} << 31)) flush();
    }
    flush();
}

}  // namespace HWY_NAMESPACE
}  // namespace AIFeatures::Internal
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace AIFeatures::Internal {

HWY_EXPORT(AddByteLevelCounts);

void addByteLevelCounts(const std::uint8_t* base, int width, int height, std::ptrdiff_t bytesPerRow,
                        std::array<std::uint64_t, 256>& counts) {
    HWY_DYNAMIC_DISPATCH(AddByteLevelCounts)(base, width, height, bytesPerRow, counts);
}

}  // namespace AIFeatures::Internal
#endif
