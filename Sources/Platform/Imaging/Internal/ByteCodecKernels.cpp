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

// A vector of pixels at a time, as planes: the colour components through the curve, alpha 255, interleaved back as
// bytes in `order`.
int EncodeOpaqueSrgbBytes(const float* in, int width, ByteOrder order, std::uint8_t* out) {
#if HWY_TARGET == HWY_SCALAR
    (void)in, (void)width, (void)order, (void)out;
    return 0;  // one lane: the scalar loop of the caller
#else
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::Rebind<std::uint8_t, decltype(di)> d8;
    const int lanes = static_cast<int>(hn::Lanes(df));
    const bool swapped = order.r == 2 && order.g == 1 && order.b == 0 && order.a == 3;
    if (!swapped && !(order.r == 0 && order.g == 1 && order.b == 2 && order.a == 3)) return 0;
    const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f), toe = hn::Set(df, toeEnd), slope = hn::Set(df, toeSlope);
    const auto scale = hn::Set(df, rootScale), offset = hn::Set(df, rootOffset);
    const auto byteScale = hn::Set(df, 255.0f), half = hn::Set(df, 0.5f);
    const auto opaque = hn::Set(d8, std::uint8_t{255});
    const auto bytesOf = [&](hn::Vec<decltype(df)> v) {
        v = hn::Min(hn::IfThenElse(hn::Gt(v, zero), v, zero), one);  // NaN and negatives → 0
        const auto t = hn::MulAdd(hn::Sqrt(v), scale, offset);
        auto encoded = hn::Set(df, curve[6]);
        // Unrolled, so that the three components' chains overlap instead of each waiting out its multiply-adds.
#pragma GCC unroll 8
        for (int k = 5; k >= 0; --k) encoded = hn::MulAdd(encoded, t, hn::Set(df, curve[k]));
        encoded = hn::IfThenElse(hn::Le(v, toe), hn::Mul(v, slope), encoded);
        // At most 255.6: no clamping needed before the truncation.
        return hn::DemoteTo(d8, hn::ConvertTo(di, hn::MulAdd(encoded, byteScale, half)));
    };
    int done = 0;
    for (; done + lanes <= width; done += lanes) {
        hn::Vec<decltype(df)> r, g, b, a;
        hn::LoadInterleaved4(df, in + 4 * done, r, g, b, a);
        if (!hn::AllTrue(df, hn::Ge(a, one))) break;
        const auto red = bytesOf(r), green = bytesOf(g), blue = bytesOf(b);
        if (swapped) hn::StoreInterleaved4(blue, green, red, opaque, d8, out + 4 * done);
        else hn::StoreInterleaved4(red, green, blue, opaque, d8, out + 4 * done);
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
