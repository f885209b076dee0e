// Compiled once per SIMD target by Highway's foreach_target; the dispatching functions are at the end.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/Imaging/Internal/YCbCrKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "Platform/Imaging/Internal/YCbCrKernels.h"

HWY_BEFORE_NAMESPACE();
namespace Platform::Imaging::Internal {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

constexpr std::int32_t roundingHalf = 1 << 15;

inline std::int32_t clampedByte(std::int32_t fixed) {
    const std::int32_t v = (fixed + roundingHalf) >> 16;
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

void DecodeYCbCrPixels(const YCbCrDecodeCoefficients& k, const std::uint8_t* luma, const std::uint8_t* cb,
                       const std::uint8_t* cr, int width, std::uint8_t* rgba) {
    const hn::ScalableTag<std::int32_t> d;
    const hn::RebindToUnsigned<decltype(d)> du;
    const hn::Rebind<std::uint8_t, decltype(d)> d8;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const auto lumaGain = hn::Set(d, k.luma), lumaZero = hn::Set(d, k.lumaZero), centre = hn::Set(d, 128);
    const auto redFromCr = hn::Set(d, k.redFromCr), greenFromCr = hn::Set(d, k.greenFromCr);
    const auto greenFromCb = hn::Set(d, k.greenFromCb), blueFromCb = hn::Set(d, k.blueFromCb);
    const auto half = hn::Set(d, roundingHalf), zero = hn::Zero(d), byteMax = hn::Set(d, 255);
    const auto alpha = hn::Set(du, 0xFF000000u);
    const auto toByte = [&](auto fixed) {
        return hn::Min(hn::Max(hn::ShiftRight<16>(hn::Add(fixed, half)), zero), byteMax);
    };
    int i = 0;
    for (; i + lanes <= width; i += lanes) {
        const auto y = hn::Mul(hn::Sub(hn::PromoteTo(d, hn::LoadU(d8, luma + i)), lumaZero), lumaGain);
        const auto u = hn::Sub(hn::PromoteTo(d, hn::LoadU(d8, cb + i)), centre);
        const auto v = hn::Sub(hn::PromoteTo(d, hn::LoadU(d8, cr + i)), centre);
        const auto r = toByte(hn::Add(y, hn::Mul(v, redFromCr)));
        const auto g = toByte(hn::Add(y, hn::Add(hn::Mul(v, greenFromCr), hn::Mul(u, greenFromCb))));
        const auto b = toByte(hn::Add(y, hn::Mul(u, blueFromCb)));
        const auto packed = hn::Or(hn::Or(hn::BitCast(du, r), hn::ShiftLeft<8>(hn::BitCast(du, g))),
                                   hn::Or(hn::ShiftLeft<16>(hn::BitCast(du, b)), alpha));
        hn::StoreU(packed, du, reinterpret_cast<std::uint32_t*>(rgba + 4 * i));
    }
    for (; i < width; ++i) {
        const std::int32_t y = (luma[i] - k.lumaZero) * k.luma, u = cb[i] - 128, v = cr[i] - 128;
        std::uint8_t* p = rgba + 4 * i;
        p[0] = static_cast<std::uint8_t>(clampedByte(y + v * k.redFromCr));
        p[1] = static_cast<std::uint8_t>(clampedByte(y + v * k.greenFromCr + u * k.greenFromCb));
        p[2] = static_cast<std::uint8_t>(clampedByte(y + u * k.blueFromCb));
        p[3] = 255;
    }
}

void EncodeLumaPixels(const YCbCrEncodeCoefficients& k, const std::uint8_t* rgba, int width, std::uint8_t* luma) {
    const hn::ScalableTag<std::int32_t> d;
    const hn::RebindToUnsigned<decltype(d)> du;
    const hn::Rebind<std::uint8_t, decltype(d)> d8;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const auto yR = hn::Set(d, k.yR), yG = hn::Set(d, k.yG), yB = hn::Set(d, k.yB);
    const auto offset = hn::Set(d, k.yOffset + roundingHalf), low = hn::Set(d, 0xFF);
    int i = 0;
    for (; i + lanes <= width; i += lanes) {
        const auto p = hn::BitCast(d, hn::LoadU(du, reinterpret_cast<const std::uint32_t*>(rgba + 4 * i)));
        const auto r = hn::And(p, low), g = hn::And(hn::ShiftRight<8>(p), low), b = hn::And(hn::ShiftRight<16>(p), low);
        const auto y =
            hn::ShiftRight<16>(hn::Add(hn::Add(offset, hn::Mul(r, yR)), hn::Add(hn::Mul(g, yG), hn::Mul(b, yB))));
        hn::StoreU(hn::DemoteTo(d8, y), d8, luma + i);  // saturating
    }
    for (; i < width; ++i) {
        const std::uint8_t* p = rgba + 4 * i;
        luma[i] = static_cast<std::uint8_t>(clampedByte(k.yOffset + k.yR * p[0] + k.yG * p[1] + k.yB * p[2]));
    }
}

void EncodeWideLumaPixels(const YCbCrEncodeCoefficients& k, std::int32_t maxCode, const std::uint8_t* rgba, int width,
                          std::uint16_t* luma) {
    const hn::ScalableTag<std::int32_t> d;
    const hn::RebindToUnsigned<decltype(d)> du;
    const hn::Rebind<std::uint16_t, decltype(d)> d16;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const auto yR = hn::Set(d, k.yR), yG = hn::Set(d, k.yG), yB = hn::Set(d, k.yB);
    const auto offset = hn::Set(d, k.yOffset + roundingHalf), low = hn::Set(d, 0xFF);
    const auto zero = hn::Zero(d), top = hn::Set(d, maxCode);
    int i = 0;
    for (; i + lanes <= width; i += lanes) {
        const auto p = hn::BitCast(d, hn::LoadU(du, reinterpret_cast<const std::uint32_t*>(rgba + 4 * i)));
        const auto r = hn::And(p, low), g = hn::And(hn::ShiftRight<8>(p), low), b = hn::And(hn::ShiftRight<16>(p), low);
        const auto y =
            hn::ShiftRight<16>(hn::Add(hn::Add(offset, hn::Mul(r, yR)), hn::Add(hn::Mul(g, yG), hn::Mul(b, yB))));
        hn::StoreU(hn::DemoteTo(d16, hn::Min(hn::Max(y, zero), top)), d16, luma + i);
    }
    for (; i < width; ++i) {
        const std::uint8_t* p = rgba + 4 * i;
        const std::int32_t y = (k.yOffset + k.yR * p[0] + k.yG * p[1] + k.yB * p[2] + roundingHalf) >> 16;
        luma[i] = static_cast<std::uint16_t>(y < 0 ? 0 : y > maxCode ? maxCode : y);
    }
}

void ChromaTerms(const YCbCrEncodeCoefficients& k, const std::uint8_t* top, const std::uint8_t* bottom, int width,
                 std::int32_t* cbTerms, std::int32_t* crTerms) {
    const hn::ScalableTag<std::int32_t> d;
    const hn::RebindToUnsigned<decltype(d)> du;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const auto cbR = hn::Set(d, k.cbR), cbG = hn::Set(d, k.cbG), cbB = hn::Set(d, k.cbB);
    const auto crR = hn::Set(d, k.crR), crG = hn::Set(d, k.crG), crB = hn::Set(d, k.crB);
    const auto low = hn::Set(d, 0xFF);
    int i = 0;
    for (; i + lanes <= width; i += lanes) {
        const auto p = hn::BitCast(d, hn::LoadU(du, reinterpret_cast<const std::uint32_t*>(top + 4 * i)));
        const auto q = hn::BitCast(d, hn::LoadU(du, reinterpret_cast<const std::uint32_t*>(bottom + 4 * i)));
        const auto r = hn::Add(hn::And(p, low), hn::And(q, low));
        const auto g = hn::Add(hn::And(hn::ShiftRight<8>(p), low), hn::And(hn::ShiftRight<8>(q), low));
        const auto b = hn::Add(hn::And(hn::ShiftRight<16>(p), low), hn::And(hn::ShiftRight<16>(q), low));
        hn::StoreU(hn::Add(hn::Mul(r, cbR), hn::Add(hn::Mul(g, cbG), hn::Mul(b, cbB))), d, cbTerms + i);
        hn::StoreU(hn::Add(hn::Mul(r, crR), hn::Add(hn::Mul(g, crG), hn::Mul(b, crB))), d, crTerms + i);
    }
    for (; i < width; ++i) {
        const std::uint8_t *p = top + 4 * i, *q = bottom + 4 * i;
        const std::int32_t r = p[0] + q[0], g = p[1] + q[1], b = p[2] + q[2];
        cbTerms[i] = k.cbR * r + k.cbG * g + k.cbB * b;
        crTerms[i] = k.crR * r + k.crG * g + k.crB * b;
    }
}

void RepeatEachSample(const std::uint8_t* samples, int count, std::uint8_t* out) {
#if HWY_TARGET == HWY_SCALAR
    int i = 0;
#else
    // 128-bit vectors: interleaving a vector with itself stays inside one block.
    const hn::Full128<std::uint8_t> d;
    constexpr int lanes = 16;
    int i = 0;
    for (; i + 2 * lanes <= count; i += 2 * lanes) {
        const auto v = hn::LoadU(d, samples + i / 2);
        hn::StoreU(hn::InterleaveLower(d, v, v), d, out + i);
        hn::StoreU(hn::InterleaveUpper(d, v, v), d, out + i + lanes);
    }
#endif
    for (; i < count; ++i) out[i] = samples[i >> 1];
}

}  // namespace HWY_NAMESPACE
}  // namespace Platform::Imaging::Internal
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Platform::Imaging::Internal {

HWY_EXPORT(DecodeYCbCrPixels);
HWY_EXPORT(EncodeLumaPixels);
HWY_EXPORT(ChromaTerms);
HWY_EXPORT(EncodeWideLumaPixels);
HWY_EXPORT(RepeatEachSample);

void decodeYCbCrPixels(const YCbCrDecodeCoefficients& k, const std::uint8_t* luma, const std::uint8_t* cb,
                       const std::uint8_t* cr, int width, std::uint8_t* rgba) {
    HWY_DYNAMIC_DISPATCH(DecodeYCbCrPixels)(k, luma, cb, cr, width, rgba);
}

void encodeLumaPixels(const YCbCrEncodeCoefficients& k, const std::uint8_t* rgba, int width, std::uint8_t* luma) {
    HWY_DYNAMIC_DISPATCH(EncodeLumaPixels)(k, rgba, width, luma);
}

void chromaTerms(const YCbCrEncodeCoefficients& k, const std::uint8_t* top, const std::uint8_t* bottom, int width,
                 std::int32_t* cbTerms, std::int32_t* crTerms) {
    HWY_DYNAMIC_DISPATCH(ChromaTerms)(k, top, bottom, width, cbTerms, crTerms);
}

void encodeWideLumaPixels(const YCbCrEncodeCoefficients& k, std::int32_t maxCode, const std::uint8_t* rgba, int width,
                          std::uint16_t* luma) {
    HWY_DYNAMIC_DISPATCH(EncodeWideLumaPixels)(k, maxCode, rgba, width, luma);
}

void repeatEachSample(const std::uint8_t* samples, int count, std::uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(RepeatEachSample)(samples, count, out);
}

}  // namespace Platform::Imaging::Internal
#endif
