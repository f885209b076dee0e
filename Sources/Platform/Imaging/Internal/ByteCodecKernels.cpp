// Compiled once per SIMD target by Highway's foreach_target; the dispatching functions are at the end.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/Imaging/Internal/ByteCodecKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <bit>

#include "Platform/Imaging/Internal/ByteCodecKernels.h"
#include "Platform/Imaging/Internal/SrgbCurve-inl.h"

HWY_BEFORE_NAMESPACE();
namespace Platform::Imaging::Internal {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// One lane: the caller's scalar loop encodes every pixel, and there is no second way to compare.
int EncodeOpaqueSrgbBytes(const float*, int, ByteOrder, std::uint8_t*) { return 0; }
int EncodeOpaqueSrgbBytesFromPlanes(const float*, int, int, ByteOrder, std::uint8_t*) { return 0; }
std::int64_t FirstSrgbByteMismatch(std::uint32_t, std::uint32_t) { return -1; }
int DecodeBytesThroughTables(const std::uint8_t*, int, ByteOrder, bool, const float*, const float*, float*) {
    return 0;
}
#else

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;
using DI = hn::RebindToSigned<DF>;
using VI = hn::Vec<DI>;

// Above the linear toe, the sRGB curve as a polynomial in t = a √v + b, t in [−1, 1] over √v in
// [√0.0031308, 1] (interpolated at Chebyshev nodes; off by less than 0.085 of an 8-bit level).
constexpr float toeEnd = 0.0031308f;
constexpr float toeSlope = 12.92f;
constexpr float rootScale = 2.11853983f, rootOffset = -1.11853983f;
constexpr float curve[] = {0.564581074f,   0.462109895f,  -0.0347689598f, 0.00816175046f,
                           -0.0029803409f, 0.0093169796f, -0.00646240694f};

// Components clamped to [0, 1], NaN and negatives to +0.
HWY_INLINE VF Clamped(DF df, VF v) {
    const auto zero = hn::Zero(df);
    return hn::Min(hn::IfThenElse(hn::Gt(v, zero), v, zero), hn::Set(df, 1.0f));
}

// t of the polynomial, from a clamped component.
HWY_INLINE VF RootTerm(DF df, VF v) { return hn::MulAdd(hn::Sqrt(v), hn::Set(df, rootScale), hn::Set(df, rootOffset)); }

// The encoded value on the code scale plus a half (0.5 … 255.6), the toe's below its end: its truncation is the code.
HWY_INLINE VF CodeScale(DF df, VF v, VF encoded) {
    encoded = hn::IfThenElse(hn::Le(v, hn::Set(df, toeEnd)), hn::Mul(v, hn::Set(df, toeSlope)), encoded);
    return hn::MulAdd(encoded, hn::Set(df, 255.0f), hn::Set(df, 0.5f));
}

// Three vectors of components, one of each colour.
struct Colours {
    VF red, green, blue;
};

// The curve's values of clamped components on the code scale plus a half, three vectors (the colour components) at
// once: their chains of multiply-adds side by side, so that each waits out its latency behind the others.
HWY_INLINE Colours CurveValues(DF df, Colours v) {
    auto encodedRed = RootTerm(df, v.red), encodedGreen = RootTerm(df, v.green), encodedBlue = RootTerm(df, v.blue);
    PolynomialsSideBySide(df, curve, encodedRed, encodedGreen, encodedBlue);
    return {CodeScale(df, v.red, encodedRed), CodeScale(df, v.green, encodedGreen), CodeScale(df, v.blue, encodedBlue)};
}

// The definition of the bytes, one component at a time: the curve's value truncated by conversion to integers.
HWY_INLINE VI CurveCodes(DF df, VF v) {
    const auto t = hn::MulAdd(hn::Sqrt(v), hn::Set(df, rootScale), hn::Set(df, rootOffset));
    auto encoded = hn::Set(df, curve[6]);
    for (int k = 5; k >= 0; --k) encoded = hn::MulAdd(encoded, t, hn::Set(df, curve[k]));
    encoded = hn::IfThenElse(hn::Le(v, hn::Set(df, toeEnd)), hn::Mul(v, hn::Set(df, toeSlope)), encoded);
    return hn::ConvertTo(DI(), hn::MulAdd(encoded, hn::Set(df, 255.0f), hn::Set(df, 0.5f)));
}

// The same codes in the low byte of floats 2^23 + code, the rest of their bits 0x4B000000: floored (the truncation of
// a value that is not negative) and added to 2^23, both exact. Three operations fewer than the conversion, which
// mends values out of the integers' range that never occur here.
HWY_INLINE VI CodeBits(DF df, VF value) {
    return hn::BitCast(DI(), hn::Add(hn::Floor(value), hn::Set(df, 8388608.0f)));
}

static_assert(std::endian::native == std::endian::little, "pixels are written as words, lowest byte first");

// A vector of pixels at a time, as planes: the colour components' codes, alpha 255, put together as bytes in `order`.
// `planeStride` 0 reads RGBA pixels, otherwise four planes that many floats apart.
int EncodeOpaqueSrgbBytesOf(const float* in, int width, int planeStride, ByteOrder order, std::uint8_t* out) {
    const DF df;
    const int lanes = static_cast<int>(hn::Lanes(df));
    const bool swapped = order.r == 2 && order.g == 1 && order.b == 0 && order.a == 3;
    if (!swapped && !(order.r == 0 && order.g == 1 && order.b == 2 && order.a == 3)) return 0;
    const auto one = hn::Set(df, 1.0f);
    // Each pixel one 32-bit word, its first byte the lowest: shifted by 8 or 16 bits, the codes' words leave their
    // exponent bits 0x4B behind; flipping those bits of the lowest byte's word makes them alpha 255.
    const auto toOpaque = hn::Set(DI(), std::int32_t(0xB4000000u));
    int done = 0;
    for (; done + lanes <= width; done += lanes) {
        VF r, g, b, a;
        if (planeStride) {
            r = hn::LoadU(df, in + done), g = hn::LoadU(df, in + planeStride + done);
            b = hn::LoadU(df, in + 2 * planeStride + done), a = hn::LoadU(df, in + 3 * planeStride + done);
        } else {
            hn::LoadInterleaved4(df, in + 4 * done, r, g, b, a);
        }
        if (!hn::AllTrue(df, hn::Ge(a, one))) break;
        const Colours values = CurveValues(df, {Clamped(df, r), Clamped(df, g), Clamped(df, b)});
        const auto red = CodeBits(df, values.red), green = CodeBits(df, values.green), blue = CodeBits(df, values.blue);
        const auto first = swapped ? blue : red, third = swapped ? red : blue;
        const auto pixels = hn::Or(hn::Xor(first, toOpaque), hn::Or(hn::ShiftLeft<8>(green), hn::ShiftLeft<16>(third)));
        hn::StoreU(pixels, DI(), reinterpret_cast<std::int32_t*>(out + 4 * done));
    }
    return done;
}

int EncodeOpaqueSrgbBytes(const float* in, int width, ByteOrder order, std::uint8_t* out) {
    return EncodeOpaqueSrgbBytesOf(in, width, 0, order, out);
}

int EncodeOpaqueSrgbBytesFromPlanes(const float* planes, int width, int planeStride, ByteOrder order,
                                    std::uint8_t* out) {
    return EncodeOpaqueSrgbBytesOf(planes, width, planeStride, order, out);
}

// A vector of pixels at a time: each pixel one 32-bit word (lowest byte first), its components' bytes shifted out,
// the tables read a lane at a time.
int DecodeBytesThroughTables(const std::uint8_t* row, int width, ByteOrder order, bool straight, const float* table,
                             const float* premultiplied, float* out) {
    const DF df;
    const DI di;
    const int lanes = static_cast<int>(hn::Lanes(df));
    if (order.a != 3) return 0;
    const int redShift = 8 * order.r, greenShift = 8 * order.g, blueShift = 8 * order.b;
    const auto byteMask = hn::Set(di, 0xFF), opaqueAlpha = hn::Set(di, 255), noAlpha = hn::Zero(di);
    const auto zero = hn::Zero(df);
    const auto byteOf = [&](VI pixels, int shift) { return hn::And(hn::ShiftRightSame(pixels, shift), byteMask); };
    int done = 0;
    for (; done + lanes <= width; done += lanes) {
        VI pixels = hn::BitCast(di, hn::LoadU(hn::RebindToUnsigned<DF>(),
                                              reinterpret_cast<const std::uint32_t*>(row + 4 * std::size_t(done))));
        const auto alphaBytes = hn::ShiftRight<24>(hn::BitCast(hn::RebindToUnsigned<DF>(), pixels));
        const VI alpha8 = hn::BitCast(di, alphaBytes);
        const auto opaque = hn::Eq(alpha8, opaqueAlpha);
        float* to = out + 4 * std::size_t(done);
        // Opaque pixels cost less a pixel at a time (the caller's loop): three table reads, no multiplications.
        if (hn::AllTrue(di, opaque)) break;
        const auto alpha = hn::Mul(hn::ConvertTo(df, alpha8), hn::Set(df, 1.0f / 255.0f));
        const VI red = byteOf(pixels, redShift), green = byteOf(pixels, greenShift), blue = byteOf(pixels, blueShift);
        VF r, g, b;
        if (straight) {
            r = hn::GatherIndex(df, table, red), g = hn::GatherIndex(df, table, green);
            b = hn::GatherIndex(df, table, blue);
        } else if (hn::AllTrue(di, hn::Eq(alpha8, noAlpha))) {
            // A transparent run (the space around a title's ink): nothing to read.
            hn::StoreInterleaved4(zero, zero, zero, zero, df, to);
            continue;
        } else {
            if (!premultiplied) break;
            // Premultiplied bytes hold the encoded straight colour times alpha; the table has each one decoded.
            const VI rowStart = hn::ShiftLeft<8>(alpha8);
            r = hn::GatherIndex(df, premultiplied, hn::Add(rowStart, red));
            g = hn::GatherIndex(df, premultiplied, hn::Add(rowStart, green));
            b = hn::GatherIndex(df, premultiplied, hn::Add(rowStart, blue));
            if (!hn::AllFalse(di, opaque)) {
                const auto opaqueF = hn::RebindMask(df, opaque);
                r = hn::IfThenElse(opaqueF, hn::GatherIndex(df, table, red), r);
                g = hn::IfThenElse(opaqueF, hn::GatherIndex(df, table, green), g);
                b = hn::IfThenElse(opaqueF, hn::GatherIndex(df, table, blue), b);
            }
        }
        hn::StoreInterleaved4(hn::Mul(r, alpha), hn::Mul(g, alpha), hn::Mul(b, alpha), alpha, df, to);
    }
    return done;
}

// The first bit pattern in [fromBits, toBits] whose code the encoder's way differs from the definition's.
std::int64_t FirstSrgbByteMismatch(std::uint32_t fromBits, std::uint32_t toBits) {
    const DF df;
    const DI di;
    const std::int64_t lanes = static_cast<std::int64_t>(hn::Lanes(df));
    const auto lowByte = hn::Set(di, 0xFF), laneIndex = hn::Iota(di, 0), last = hn::Set(di, std::int32_t(toBits));
    for (std::int64_t first = fromBits; first <= std::int64_t(toBits); first += lanes) {
        // The last vector may run past `toBits`: its extra lanes repeat `toBits`.
        const auto bits = hn::Min(hn::Add(laneIndex, hn::Set(di, std::int32_t(first))), last);
        const auto v = Clamped(df, hn::BitCast(df, bits));
        // Each float as each of the three components.
        const Colours values = CurveValues(df, {v, v, v});
        const auto expected = CurveCodes(df, v);
        const auto differ = hn::Or(hn::Ne(expected, hn::And(CodeBits(df, values.red), lowByte)),
                                   hn::Or(hn::Ne(expected, hn::And(CodeBits(df, values.green), lowByte)),
                                          hn::Ne(expected, hn::And(CodeBits(df, values.blue), lowByte))));
        if (!hn::AllFalse(di, differ)) return first + hn::FindFirstTrue(di, differ);
    }
    return -1;
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace Platform::Imaging::Internal
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Platform::Imaging::Internal {

HWY_EXPORT(EncodeOpaqueSrgbBytes);
HWY_EXPORT(FirstSrgbByteMismatch);
HWY_EXPORT(EncodeOpaqueSrgbBytesFromPlanes);
HWY_EXPORT(DecodeBytesThroughTables);

int decodeBytesThroughTables(const std::uint8_t* row, int width, ByteOrder order, bool straight, const float* table,
                             const float* premultiplied, float* out) {
    return HWY_DYNAMIC_DISPATCH(DecodeBytesThroughTables)(row, width, order, straight, table, premultiplied, out);
}

int encodeOpaqueSrgbBytesFromPlanes(const float* planes, int width, int planeStride, ByteOrder order,
                                    std::uint8_t* out) {
    return HWY_DYNAMIC_DISPATCH(EncodeOpaqueSrgbBytesFromPlanes)(planes, width, planeStride, order, out);
}

int encodeOpaqueSrgbBytes(const float* in, int width, ByteOrder order, std::uint8_t* out) {
    return HWY_DYNAMIC_DISPATCH(EncodeOpaqueSrgbBytes)(in, width, order, out);
}

std::int64_t firstSrgbByteMismatch(std::uint32_t fromBits, std::uint32_t toBits) {
    return HWY_DYNAMIC_DISPATCH(FirstSrgbByteMismatch)(fromBits, toBits);
}

}  // namespace Platform::Imaging::Internal
#endif
