// Compiled once per SIMD target by Highway's foreach_target; the dispatching function is at the end.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/Imaging/Internal/ByteCodecKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "Platform/Imaging/Internal/ByteCodecKernels.h"

HWY_BEFORE_NAMESPACE();
namespace Platform::Imaging::Internal {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Above the linear toe, the sRGB curve as a polynomial in t = a √v + b, t in [−1, 1] over √v in
// [√0.0031308, 1] (interpolated at Chebyshev nodes; off by less than 0.085 of an 8-bit level).
constexpr float toeEnd = 0.0031308f;
constexpr float toeSlope = 12.92f;
constexpr float rootScale = 2.11853983f, rootOffset = -1.11853983f;
constexpr float curve[] = {0.564581074f,   0.462109895f,  -0.0347689598f, 0.00816175046f,
                           -0.0029803409f, 0.0093169796f, -0.00646240694f};

// The byte shuffles and the lane permutation below, for a vector of `lanes` 32-bit lanes.
struct PackingTables {
    alignas(64) std::uint8_t gather[4][HWY_MAX_BYTES];
    alignas(64) std::int32_t sequence[HWY_MAX_BYTES / 4];

    PackingTables(ByteOrder order, int lanes) {
        const int positionOf[4] = {order.r, order.g, order.b, order.a};
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4 * lanes; ++j) {
                const int inBlock = j % 16, pixel = inBlock / 4, position = inBlock % 4;
                int from = 0x80;  // zero
                if (pixel == k)
                    for (int c = 0; c < 4; ++c)
                        if (positionOf[c] == position) from = 4 * c;
                gather[k][j] = static_cast<std::uint8_t>(from);
            }
        const int blocks = lanes / 4;
        for (int m = 0; m < lanes; ++m) sequence[m] = (m % blocks) * 4 + m / blocks;
    }
};

// Four vectors of 32-bit components (0–255, pixels whole) are packed into one vector of bytes: within each
// 128-bit block, vector k's four pixels go to 32-bit lane k in `order`, then one permutation across the blocks
// puts the pixels back in sequence.
int EncodeOpaqueSrgbBytes(const float* in, int width, ByteOrder order, std::uint8_t* out) {
#if HWY_TARGET == HWY_SCALAR
    (void)in, (void)width, (void)order, (void)out;
    return 0;  // one lane: the scalar loop of the caller
#else
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::Repartition<std::uint8_t, decltype(di)> d8;
    const int lanes = static_cast<int>(hn::Lanes(df));
    if (lanes < 4 || lanes % 4 != 0) return 0;
    const int blocks = lanes / 4;  // pixels per vector
    const int pixelsPerGroup = 4 * blocks;
    const bool swapped = order.r == 2 && order.g == 1 && order.b == 0 && order.a == 3;
    if (!swapped && !(order.r == 0 && order.g == 1 && order.b == 2 && order.a == 3)) return 0;
    static const PackingTables rgba(ByteOrder{0, 1, 2, 3}, lanes), bgra(ByteOrder{2, 1, 0, 3}, lanes);
    const PackingTables& tables = swapped ? bgra : rgba;
    const auto inSequence = hn::SetTableIndices(di, tables.sequence);
    const auto isAlpha = hn::RebindMask(df, hn::Eq(hn::And(hn::Iota(di, 0), hn::Set(di, 3)), hn::Set(di, 3)));
    const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f), toe = hn::Set(df, toeEnd), slope = hn::Set(df, toeSlope);
    const auto scale = hn::Set(df, rootScale), offset = hn::Set(df, rootOffset);
    const auto byteScale = hn::Set(df, 255.0f), half = hn::Set(df, 0.5f), opaque = hn::Set(df, 255.0f);
    const auto bytesOf = [&](hn::Vec<decltype(df)> v) {
        v = hn::Min(hn::IfThenElse(hn::Gt(v, zero), v, zero), one);  // NaN and negatives → 0
        const auto t = hn::MulAdd(hn::Sqrt(v), scale, offset);
        auto encoded = hn::Set(df, curve[6]);
        // Unrolled, so that the four vectors' chains overlap instead of each waiting out its multiply-adds.
#pragma GCC unroll 8
        for (int k = 5; k >= 0; --k) encoded = hn::MulAdd(encoded, t, hn::Set(df, curve[k]));
        encoded = hn::IfThenElse(hn::Le(v, toe), hn::Mul(v, slope), encoded);
        // At most 255.6: no clamping needed before the truncation.
        const auto scaled = hn::IfThenElse(isAlpha, opaque, hn::MulAdd(encoded, byteScale, half));
        return hn::BitCast(d8, hn::ConvertTo(di, scaled));
    };
    int done = 0;
    for (; done + pixelsPerGroup <= width; done += pixelsPerGroup) {
        const float* p = in + 4 * done;
        const auto v0 = hn::LoadU(df, p), v1 = hn::LoadU(df, p + lanes);
        const auto v2 = hn::LoadU(df, p + 2 * lanes), v3 = hn::LoadU(df, p + 3 * lanes);
        const auto notAlpha = hn::Not(isAlpha);
        const auto opaque01 = hn::And(hn::Or(hn::Ge(v0, one), notAlpha), hn::Or(hn::Ge(v1, one), notAlpha));
        const auto opaque23 = hn::And(hn::Or(hn::Ge(v2, one), notAlpha), hn::Or(hn::Ge(v3, one), notAlpha));
        if (!hn::AllTrue(df, hn::And(opaque01, opaque23))) break;
        auto packed = hn::TableLookupBytesOr0(bytesOf(v0), hn::Load(d8, tables.gather[0]));
        packed = hn::Or(packed, hn::TableLookupBytesOr0(bytesOf(v1), hn::Load(d8, tables.gather[1])));
        packed = hn::Or(packed, hn::TableLookupBytesOr0(bytesOf(v2), hn::Load(d8, tables.gather[2])));
        packed = hn::Or(packed, hn::TableLookupBytesOr0(bytesOf(v3), hn::Load(d8, tables.gather[3])));
        hn::StoreU(hn::TableLookupLanes(hn::BitCast(di, packed), inSequence), di,
                   reinterpret_cast<std::int32_t*>(out + 4 * done));
    }
    return done;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace Platform::Imaging::Internal
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Platform::Imaging::Internal {

HWY_EXPORT(EncodeOpaqueSrgbBytes);

int encodeOpaqueSrgbBytes(const float* in, int width, ByteOrder order, std::uint8_t* out) {
    return HWY_DYNAMIC_DISPATCH(EncodeOpaqueSrgbBytes)(in, width, order, out);
}

}  // namespace Platform::Imaging::Internal
#endif
