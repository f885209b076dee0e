// The sRGB transfer curve on vectors of floats, both ways, for the kernels compiled per SIMD target (include it
// after <hwy/highway.h> inside such a kernel file; Highway's per-target include guard below).
#if defined(PLATFORM_IMAGING_SRGB_CURVE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef PLATFORM_IMAGING_SRGB_CURVE_INL_H_
#undef PLATFORM_IMAGING_SRGB_CURVE_INL_H_
#else
#define PLATFORM_IMAGING_SRGB_CURVE_INL_H_
#endif

#include <hwy/highway.h>

#include <cstddef>

HWY_BEFORE_NAMESPACE();
namespace Platform::Imaging::Internal {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
// Three polynomials with the same coefficients (highest last) at three vectors of t at once, by Horner's rule: the
// chains of multiply-adds side by side, so that each waits out its latency behind the others. `a`, `b` and `c` hold
// t on entry and the polynomial's values on return.
template <class DF, std::size_t N>
HWY_INLINE void PolynomialsSideBySide(DF df, const float (&coefficients)[N], hn::Vec<DF>& a, hn::Vec<DF>& b,
                                      hn::Vec<DF>& c) {
    const auto ta = a, tb = b, tc = c;
    a = b = c = hn::Set(df, coefficients[N - 1]);
#pragma GCC unroll 8
    for (int k = int(N) - 2; k >= 0; --k) {
        const auto coefficient = hn::Set(df, coefficients[k]);
        a = hn::MulAdd(a, ta, coefficient);
        b = hn::MulAdd(b, tb, coefficient);
        c = hn::MulAdd(c, tc, coefficient);
    }
}

// Linear light of sRGB codes on the 0–255 scale (whole or not, in [0, 255]): the linear toe up to 0.04045 of full
// scale; above it x^2.4 with x = (code / 255 + 0.055) / 1.055 in [0.09, 1), split as m · 2^e with m in [1, 2) and e in
// −4 … −1: m^2.4 is a degree-6 polynomial in t = 2m − 3 (Chebyshev interpolation, relative error 6·10⁻⁸) and 2^(2.4 e)
// is read from a four-entry table with a lane permutation. White (code 255) is exactly 1.
template <class DF>
HWY_INLINE hn::Vec<DF> LinearOfSrgbCodes(DF df, hn::Vec<DF> code) {
    constexpr float powerCurve[] = {2.64617780f,     2.11694258f,     0.493953123f,     0.0219507636f,
                                    -0.00109714890f, 0.000122425977f, -0.0000179438186f};
    alignas(16) static constexpr float octaveScale[4] = {0.001288581944114155f, 0.006801176275750973f,
                                                         0.03589682359365735f, 0.18946457081379978f};
    const hn::RebindToSigned<DF> di;
    const auto x =
        hn::BitCast(di, hn::MulAdd(code, hn::Set(df, float(1 / (255 * 1.055))), hn::Set(df, float(0.055 / 1.055))));
    // x > 0: the exponent field is the octave (e + 127), the mantissa field m. Codes whose octave is outside
    // −4 … −1 (the toe, white) read some table entry and are replaced below.
    const auto octave = hn::And(hn::Sub(hn::ShiftRight<23>(x), hn::Set(di, 123)), hn::Set(di, 3));
    const auto m = hn::BitCast(df, hn::Or(hn::And(x, hn::Set(di, 0x7FFFFF)), hn::Set(di, 0x3F800000)));
    const auto t = hn::MulAdd(m, hn::Set(df, 2.0f), hn::Set(df, -3.0f));
    auto power = hn::Set(df, powerCurve[6]);
    // Unrolled, so that the chains of neighbouring calls overlap instead of each waiting out its multiply-adds.
#pragma GCC unroll 8
    for (int i = 5; i >= 0; --i) power = hn::MulAdd(power, t, hn::Set(df, powerCurve[i]));
    const auto scale = hn::TableLookupLanes(hn::LoadDup128(df, octaveScale), hn::IndicesFromVec(df, octave));
    const auto toe = hn::Mul(code, hn::Set(df, float(1 / (255 * 12.92))));
    const auto curve = hn::IfThenElse(hn::Ge(code, hn::Set(df, 255.0f)), hn::Set(df, 1.0f), hn::Mul(power, scale));
    return hn::IfThenElse(hn::Le(code, hn::Set(df, float(0.04045 * 255))), toe, curve);
}

// sRGB-encoded values (0–1) of linear values in [0, 1], three vectors of them at once (the colour components): the
// toe up to 0.0031308; above it 1.055 v^(1/2.4) − 0.055 with v = m · 2^e, m in [1, 2) and e in −9 … 0: m^(1/2.4) is a
// degree-8 polynomial in t = 2m − 3 (Chebyshev interpolation, relative error 1.3·10⁻⁷ in floats) and 2^(e/2.4) is
// read from a table by lane permutations (a gather of it cost about a quarter of the encoder's time). Far finer than a
// 12-bit code everywhere.
template <class DF>
HWY_INLINE void SrgbOfLinear(DF df, hn::Vec<DF>& red, hn::Vec<DF>& green, hn::Vec<DF>& blue) {
    constexpr float rootCurve[] = {1.18405354f,      0.164451852f,     -0.0159883685f,
                                   0.00281319697f,   -0.000605649664f, 0.000143143101f,
                                   -3.63988765e-05f, 1.17281224e-05f,  -3.24196435e-06f};
    // Ten entries, padded to whole vectors of up to 16 lanes.
    alignas(64) static constexpr float octaveRoot[32] = {0.0743254423f, 0.0992125645f, 0.132432893f, 0.176776692f,
                                                         0.235968575f,  0.314980268f,  0.420448214f, 0.561231017f,
                                                         0.749153554f,  1.0f};
    const hn::RebindToSigned<DF> di;
    constexpr int lanes = int(hn::MaxLanes(df));
    const auto lowBits = hn::Set(di, lanes - 1);
    // 2^(e/2.4): each vector's worth of entries permuted by the octave's low bits, kept for the lanes whose octave is
    // in it. Octaves below −9 are the toe's; their index is clamped to the table.
    const auto octaveScale = [&](hn::Vec<DF> v) {
        const auto octave =
            hn::Min(hn::Max(hn::Sub(hn::ShiftRight<23>(hn::BitCast(di, v)), hn::Set(di, 127 - 9)), hn::Zero(di)),
                    hn::Set(di, 9));
        const auto index = hn::IndicesFromVec(df, hn::And(octave, lowBits));
        auto scale = hn::TableLookupLanes(hn::Load(df, octaveRoot), index);
#pragma GCC unroll 4
        for (int first = lanes; first < 10; first += lanes)
            scale = hn::IfThenElse(hn::RebindMask(df, hn::Gt(octave, hn::Set(di, first - 1))),
                                   hn::TableLookupLanes(hn::LoadU(df, octaveRoot + first), index), scale);
        return scale;
    };
    const auto mantissaTerm = [&](hn::Vec<DF> v) {
        const auto m =
            hn::BitCast(df, hn::Or(hn::And(hn::BitCast(di, v), hn::Set(di, 0x7FFFFF)), hn::Set(di, 0x3F800000)));
        return hn::MulAdd(m, hn::Set(df, 2.0f), hn::Set(df, -3.0f));
    };
    auto rootRed = mantissaTerm(red), rootGreen = mantissaTerm(green), rootBlue = mantissaTerm(blue);
    PolynomialsSideBySide(df, rootCurve, rootRed, rootGreen, rootBlue);
    const auto finish = [&](hn::Vec<DF> v, hn::Vec<DF> root) {
        const auto curve = hn::MulAdd(hn::Mul(root, octaveScale(v)), hn::Set(df, 1.055f), hn::Set(df, -0.055f));
        return hn::IfThenElse(hn::Le(v, hn::Set(df, 0.0031308f)), hn::Mul(v, hn::Set(df, 12.92f)), curve);
    };
    red = finish(red, rootRed);
    green = finish(green, rootGreen);
    blue = finish(blue, rootBlue);
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace Platform::Imaging::Internal
HWY_AFTER_NAMESPACE();

#endif
