// Compiled once per SIMD target by Highway's foreach_target; the dispatching function is at the end.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "RenderEngine/Scopes/ScopePixelIndices.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "RenderEngine/Scopes/ScopeKernels.h"
#include "RenderEngine/Scopes/ScopePixelIndices.h"

HWY_BEFORE_NAMESPACE();
namespace RenderEngine::ScopeKernels {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// ⌊value × multiplier ÷ divisor⌋ for 0 ≤ value < 2²⁴ and a quotient below 2¹³, given `product` = value ×
// multiplier (wrapped to 32 bits) and `scaled` = multiplier ÷ divisor as a float. The float quotient is within a
// thousandth of the true one, so its truncation is off by at most one; the remainder, taken in wrapping 32-bit
// arithmetic (its true value is small, so it wraps back exactly), says which way.
template <class D, class V>
V Quotient(D d, V value, V product, V divisor, hn::Vec<hn::RebindToFloat<D>> scaled) {
    const hn::RebindToFloat<D> df;
    const V guess = hn::ConvertTo(d, hn::Mul(hn::ConvertTo(df, value), scaled));
    const V remainder = hn::Sub(product, hn::Mul(guess, divisor));
    // A true (all ones) mask is −1.
    const V low = hn::VecFromMask(d, hn::Lt(remainder, hn::Zero(d)));
    const V high = hn::VecFromMask(d, hn::Gt(remainder, hn::Sub(divisor, hn::Set(d, 1))));
    return hn::Sub(hn::Add(guess, low), high);
}

void ScopePixelIndices(const std::uint8_t* bgra, std::ptrdiff_t stride, int rows, int count,
                       const std::uint32_t* lumaColumn, const std::uint32_t* channelColumn,
                       std::uint32_t vectorscopeSize, const PixelIndexRun& out) {
    const hn::ScalableTag<std::int32_t> d;
    const hn::RebindToUnsigned<decltype(d)> du;
    const hn::RebindToFloat<decltype(d)> df;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const auto byteMask = hn::Set(d, 0xFF);
    // Luma: ⌊(2126 r + 7152 g + 722 b + 5) ÷ 10000⌋.
    const auto lumaR = hn::Set(d, 2126), lumaG = hn::Set(d, 7152), lumaB = hn::Set(d, 722);
    const auto lumaRounding = hn::Set(d, 5), lumaDivisor = hn::Set(d, 10000);
    const auto perLumaDivisor = hn::Set(df, 1.0f / 10000.0f);
    // Vectorscope: the header's numerators halved (every weight is even), so they lie in [0, 1275000], each
    // scaled by the grid's size: ⌊n × size ÷ 1275000⌋, within size − 1.
    const auto size = hn::Set(d, static_cast<std::int32_t>(vectorscopeSize));
    const auto last = hn::Set(d, static_cast<std::int32_t>(vectorscopeSize) - 1);
    const auto half = hn::Set(d, 637500);
    const auto cbR = hn::Set(d, -573), cbG = hn::Set(d, -1927), cbB = hn::Set(d, 2500);
    const auto crR = hn::Set(d, -2500), crG = hn::Set(d, 2271), crB = hn::Set(d, 229);
    const auto cellDivisor = hn::Set(d, 1275000);
    const auto perCellDivisor = hn::Set(df, static_cast<float>(vectorscopeSize) / 1275000.0f);
    for (int row = 0; row < rows; ++row, bgra += stride) {
        const std::size_t first = static_cast<std::size_t>(row) * static_cast<std::size_t>(count);
        const PixelIndexRun to{out.luma + first, out.red + first, out.green + first, out.blue + first,
                               out.cell + first};
        int i = 0;
        for (; i + lanes <= count; i += lanes) {
            const auto p = hn::BitCast(d, hn::LoadU(du, reinterpret_cast<const std::uint32_t*>(bgra + 4 * i)));
            const auto b = hn::And(p, byteMask), g = hn::And(hn::ShiftRight<8>(p), byteMask),
                       r = hn::And(hn::ShiftRight<16>(p), byteMask);
            const auto lumaSum =
                hn::Add(hn::Add(hn::Mul(r, lumaR), hn::Mul(g, lumaG)), hn::Add(hn::Mul(b, lumaB), lumaRounding));
            const auto luma = Quotient(d, lumaSum, lumaSum, lumaDivisor, perLumaDivisor);
            const auto lumaAt = hn::BitCast(d, hn::LoadU(du, lumaColumn + i));
            const auto channelAt = hn::BitCast(d, hn::LoadU(du, channelColumn + i));
            hn::StoreU(hn::BitCast(du, hn::Add(lumaAt, luma)), du, to.luma + i);
            hn::StoreU(hn::BitCast(du, hn::Add(channelAt, r)), du, to.red + i);
            hn::StoreU(hn::BitCast(du, hn::Add(channelAt, g)), du, to.green + i);
            hn::StoreU(hn::BitCast(du, hn::Add(channelAt, b)), du, to.blue + i);
            const auto cb = hn::Add(hn::Add(half, hn::Mul(r, cbR)), hn::Add(hn::Mul(g, cbG), hn::Mul(b, cbB)));
            const auto cr = hn::Add(hn::Add(half, hn::Mul(r, crR)), hn::Add(hn::Mul(g, crG), hn::Mul(b, crB)));
            const auto across = hn::Min(Quotient(d, cb, hn::Mul(cb, size), cellDivisor, perCellDivisor), last);
            const auto down = hn::Min(Quotient(d, cr, hn::Mul(cr, size), cellDivisor, perCellDivisor), last);
            hn::StoreU(hn::BitCast(du, hn::Add(hn::Mul(down, size), across)), du, to.cell + i);
        }
        for (; i < count; ++i) {
            const std::uint8_t* q = bgra + 4 * i;
            const int b = q[0], g = q[1], r = q[2];
            to.luma[i] = lumaColumn[i] + static_cast<std::uint32_t>(lumaBin(r, g, b));
            to.red[i] = channelColumn[i] + static_cast<std::uint32_t>(r);
            to.green[i] = channelColumn[i] + static_cast<std::uint32_t>(g);
            to.blue[i] = channelColumn[i] + static_cast<std::uint32_t>(b);
            const auto at = vectorscopePosition(r, g, b, static_cast<int>(vectorscopeSize));
            to.cell[i] = static_cast<std::uint32_t>(at.y) * vectorscopeSize + static_cast<std::uint32_t>(at.x);
        }
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace RenderEngine::ScopeKernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace RenderEngine::ScopeKernels {

HWY_EXPORT(ScopePixelIndices);

void scopePixelIndices(const std::uint8_t* bgra, std::ptrdiff_t stride, int rows, int count,
                       const std::uint32_t* lumaColumn, const std::uint32_t* channelColumn,
                       std::uint32_t vectorscopeSize, const PixelIndexRun& out) {
    HWY_DYNAMIC_DISPATCH(ScopePixelIndices)(bgra, stride, rows, count, lumaColumn, channelColumn, vectorscopeSize, out);
}

}  // namespace RenderEngine::ScopeKernels
#endif
