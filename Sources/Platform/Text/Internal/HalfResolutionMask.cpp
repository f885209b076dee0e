// Compiled once per SIMD target by Highway's foreach_target; the dispatching functions are at the end.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/Text/Internal/HalfResolutionMask.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <vector>

#include "Platform/Text/Internal/HalfResolutionMask.h"

HWY_BEFORE_NAMESPACE();
namespace Platform::Text::Internal {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// A picture pixel at offset d from the mask's first pixel samples the mask at (d + ½) / 2: an even d = 2m a quarter
// before the centre of mask pixel m (weights ¼ on m − 1, ¾ on m), an odd d = 2m + 1 a quarter after it (¾ on m,
// ¼ on m + 1). So the doubled mask's entries 2m and 2m + 1 (d = 2m − 1 and 2m) both take mask pixels m − 1 and m.
// With weights of 64 and 192 every term carries 64 = 2^6 per axis, so the sum over 2^16 is (3·a + b) of the rows'
// (3·a + b) over 2^4: exactly the same, in 16-bit numbers (at most 16 · 255).

// Entries [x, x + lanes of d) of the rows' weighted sum: `above` and `below` (either may be null, counting as 0)
// weighted `aboveWeight` and `belowWeight`.
template <class D>
void RowSum(D d, const std::uint8_t* above, const std::uint8_t* below, unsigned aboveWeight, unsigned belowWeight,
            std::uint16_t* to) {
    const hn::Rebind<std::uint8_t, D> bytes;
    auto sum = hn::Zero(d);
    if (above) sum = hn::Mul(hn::PromoteTo(d, hn::LoadU(bytes, above)), hn::Set(d, std::uint16_t(aboveWeight)));
    if (below)
        sum = hn::Add(sum, hn::Mul(hn::PromoteTo(d, hn::LoadU(bytes, below)), hn::Set(d, std::uint16_t(belowWeight))));
    hn::StoreU(sum, d, to);
}

// Doubled entries 2m and 2m + 1 for m in [m, m + lanes of d), from the row sums at m and m + 1, as one 16-bit word each
// (little-endian: entry 2m in its low byte).
template <class D>
void DoubledPairs(D d, const std::uint16_t* sums, std::uint8_t* out) {
    const auto left = hn::LoadU(d, sums), right = hn::LoadU(d, sums + 1);
    const auto three = hn::Set(d, std::uint16_t(3));
    const auto even = hn::ShiftRight<4>(hn::Add(hn::Mul(left, three), right));
    const auto odd = hn::ShiftRight<4>(hn::Add(left, hn::Mul(right, three)));
    hn::StoreU(hn::Or(even, hn::ShiftLeft<8>(odd)), d, reinterpret_cast<std::uint16_t*>(out));
}

void DoubleMaskRow(const std::uint8_t* mask, int width, int height, std::ptrdiff_t bytesPerRow, int row,
                   std::uint16_t* scratch, std::uint8_t* out) {
    // Rows likewise: entry j takes mask rows j / 2 − 1 and j / 2, weighted ¾, ¼ for an even j and ¼, ¾ for an odd.
    // Mask pixel m − 1 at index m, a zero on both sides, so that every entry's two taps are in range.
    const int aboveRow = row / 2 - 1, belowRow = row / 2;
    const std::uint8_t* above = aboveRow >= 0 && aboveRow < height ? mask + aboveRow * bytesPerRow : nullptr;
    const std::uint8_t* below = belowRow < height ? mask + belowRow * bytesPerRow : nullptr;
    const unsigned aboveWeight = row % 2 == 0 ? 3 : 1, belowWeight = 4 - aboveWeight;
    const hn::ScalableTag<std::uint16_t> d;
    const hn::CappedTag<std::uint16_t, 1> one;
    const int lanes = int(hn::Lanes(d));
    scratch[0] = scratch[width + 1] = 0;
    const auto at = [](const std::uint8_t* from, int x) { return from ? from + x : nullptr; };
    int x = 0;
    for (; x + lanes <= width; x += lanes)
        RowSum(d, at(above, x), at(below, x), aboveWeight, belowWeight, scratch + x + 1);
    for (; x < width; ++x) RowSum(one, at(above, x), at(below, x), aboveWeight, belowWeight, scratch + x + 1);
    int m = 0;
    for (; m + lanes <= width + 1; m += lanes) DoubledPairs(d, scratch + m, out + 2 * m);
    for (; m <= width; ++m) DoubledPairs(one, scratch + m, out + 2 * m);
}

}  // namespace HWY_NAMESPACE
}  // namespace Platform::Text::Internal
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Platform::Text::Internal {

HWY_EXPORT(DoubleMaskRow);

void doubleMaskRow(const std::uint8_t* mask, int width, int height, std::ptrdiff_t bytesPerRow, int row,
                   std::uint16_t* scratch, std::uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(DoubleMaskRow)(mask, width, height, bytesPerRow, row, scratch, out);
}

void doubleMaskBilinear(const std::uint8_t* mask, int width, int height, std::ptrdiff_t bytesPerRow, std::uint8_t* out,
                        std::ptrdiff_t outBytesPerRow) {
    std::vector<std::uint16_t> scratch(std::size_t(width) + 2);
    for (int j = 0; j < doubledMaskSide(height); ++j)
        doubleMaskRow(mask, width, height, bytesPerRow, j, scratch.data(), out + j * outBytesPerRow);
}

}  // namespace Platform::Text::Internal
#endif
