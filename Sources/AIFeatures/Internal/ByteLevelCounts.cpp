// Compiled once per SIMD target by Highway's foreach_target; the dispatching function is at the end.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "AIFeatures/Internal/ByteLevelCounts.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstring>

#include "AIFeatures/Internal/ByteLevelCounts.h"

HWY_BEFORE_NAMESPACE();
namespace AIFeatures::Internal {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Counting a histogram is scattered increments, which no vector unit does. Vectors find where the value changes
// from one sample to the next: a stretch of one value (flat areas, bars, borders, letterboxing, smooth graphics)
// counts as a whole, and a block with few changes costs one increment per change. A block that changes often is
// counted sample by sample into four tables that take turns, so that neighbouring samples of the same value do not
// wait on one counter. A table takes at most a flush's samples, inside 32 bits.
void AddByteLevelCounts(const std::uint8_t* base, int width, int height, std::ptrdiff_t bytesPerRow,
                        std::array<std::uint64_t, 256>& counts) {
    const hn::CappedTag<std::uint8_t, 64> d;  // the changes of a block fit one 64-bit word
    const int lanes = static_cast<int>(hn::Lanes(d));
    // Past this many changes in a block, counting its samples one by one is cheaper than counting its stretches.
    const int mostChanges = std::max(lanes / 4, 1);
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
    for (int y = 0; y < height && width > 0; ++y) {
        const std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * bytesPerRow;
        // The stretch being counted: samples [start, x) all hold `value`.
        int start = 0;
        std::uint8_t value = row[0];
        int x = 1;
        for (; x + lanes <= width; x += lanes) {
            const auto changes = hn::Ne(hn::LoadU(d, row + x), hn::LoadU(d, row + x - 1));
            if (hn::AllFalse(d, changes)) continue;
            std::uint8_t maskBytes[8] = {};
            hn::StoreMaskBits(d, changes, maskBytes);
            std::uint64_t bits;
            std::memcpy(&bits, maskBytes, sizeof bits);
            if (static_cast<int>(hn::CountTrue(d, changes)) > mostChanges) {
                tables[0][value] += static_cast<std::uint32_t>(x - start);
                countWords(row + x, lanes);
                start = x + lanes;
                value = row[x + lanes - 1];
                continue;
            }
            do {
                const int at = x + static_cast<int>(hwy::Num0BitsBelowLS1Bit_Nonzero64(bits));
                tables[1][value] += static_cast<std::uint32_t>(at - start);
                start = at;
                value = row[at];
                bits &= bits - 1;
            } while (bits);
        }
        tables[2][value] += static_cast<std::uint32_t>(x - start);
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
