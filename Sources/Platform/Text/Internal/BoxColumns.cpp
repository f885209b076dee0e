// Compiled once per SIMD target by Highway's foreach_target; the dispatching function is at the end.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/Text/Internal/BoxColumns.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "Platform/Text/Internal/BoxColumns.h"

HWY_BEFORE_NAMESPACE();
namespace Platform::Text::Internal {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// The rounded mean of a box's sums in 32-bit numbers: the reciprocal's high and low 12 bits multiplied apart. With
// sums below 2^17 neither product overflows, and (s·high·2^12 + s·low + 2^23) / 2^24 =
// (s·high + (s·low + 2^23) / 2^12) / 2^12 exactly, the inner division's fraction never reaching a whole.
struct Average {
    explicit Average(int count) {
        const std::uint32_t reciprocal = (std::uint32_t(1) << 24) / std::uint32_t(count) + 1;
        high = reciprocal >> 12;
        low = reciprocal & 0xfff;
    }
    std::uint32_t high, low;
};

// Columns [x, x + lanes of d) of one output row: the sums take in `add`'s bytes and give up `remove`'s (either may be
// null), and their means are written to `out`.
template <class D>
void ColumnStep(D d, std::uint32_t* sums, const std::uint8_t* add, const std::uint8_t* remove, std::uint8_t* out,
                const Average& average) {
    const hn::Rebind<std::uint8_t, D> bytes;
    const hn::Rebind<std::int32_t, D> signedLanes;
    auto sum = hn::LoadU(d, sums);
    if (add) sum = hn::Add(sum, hn::PromoteTo(d, hn::LoadU(bytes, add)));
    if (remove) sum = hn::Sub(sum, hn::PromoteTo(d, hn::LoadU(bytes, remove)));
    hn::StoreU(sum, d, sums);
    const auto lowPart =
        hn::ShiftRight<12>(hn::Add(hn::Mul(sum, hn::Set(d, average.low)), hn::Set(d, std::uint32_t(1) << 23)));
    const auto mean =
        hn::Min(hn::ShiftRight<12>(hn::Add(hn::Mul(sum, hn::Set(d, average.high)), lowPart)), hn::Set(d, 255u));
    hn::StoreU(hn::DemoteTo(bytes, hn::BitCast(signedLanes, mean)), bytes, out);
}

void BoxColumns(const std::uint8_t* source, std::uint8_t* target, int width, int height, std::ptrdiff_t bytesPerRow,
                int radius, std::uint32_t* sums) {
    const hn::ScalableTag<std::uint32_t> d;
    const hn::CappedTag<std::uint32_t, 1> one;
    const hn::Rebind<std::uint8_t, decltype(d)> bytes;
    const hn::Rebind<std::uint8_t, decltype(one)> oneByte;
    const int lanes = int(hn::Lanes(d));
    const Average average(2 * radius + 1);
    std::fill(sums, sums + width, 0u);
    for (int y = 0; y < std::min(radius, height); ++y) {
        const std::uint8_t* row = source + y * bytesPerRow;
        int x = 0;
        for (; x + lanes <= width; x += lanes)
            hn::StoreU(hn::Add(hn::LoadU(d, sums + x), hn::PromoteTo(d, hn::LoadU(bytes, row + x))), d, sums + x);
        for (; x < width; ++x)
            hn::StoreU(hn::Add(hn::LoadU(one, sums + x), hn::PromoteTo(one, hn::LoadU(oneByte, row + x))), one,
                       sums + x);
    }
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* add = y + radius < height ? source + (y + radius) * bytesPerRow : nullptr;
        const std::uint8_t* remove = y - radius - 1 >= 0 ? source + (y - radius - 1) * bytesPerRow : nullptr;
        std::uint8_t* out = target + y * bytesPerRow;
        int x = 0;
        for (; x + lanes <= width; x += lanes)
            ColumnStep(d, sums + x, add ? add + x : nullptr, remove ? remove + x : nullptr, out + x, average);
        for (; x < width; ++x)
            ColumnStep(one, sums + x, add ? add + x : nullptr, remove ? remove + x : nullptr, out + x, average);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace Platform::Text::Internal
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Platform::Text::Internal {

HWY_EXPORT(BoxColumns);

void boxColumns(const std::uint8_t* source, std::uint8_t* target, int width, int height, std::ptrdiff_t bytesPerRow,
                int radius, std::uint32_t* sums) {
    HWY_DYNAMIC_DISPATCH(BoxColumns)(source, target, width, height, bytesPerRow, radius, sums);
}

}  // namespace Platform::Text::Internal
#endif
