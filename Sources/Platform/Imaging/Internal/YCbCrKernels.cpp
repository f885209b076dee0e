// Compiled once per SIMD target by Highway's foreach_target; the dispatching functions are at the end. AVX-512 with
// byte permutations (VBMI) is one of the targets here: it reads the curve's values for 64 codes at a time.
#ifndef HWY_WANT_AVX3_DL
#define HWY_WANT_AVX3_DL
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/Imaging/Internal/YCbCrKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "Platform/Imaging/Internal/SrgbCurve-inl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Platform/Imaging/Internal/YCbCrKernels.h"

HWY_BEFORE_NAMESPACE();
namespace Platform::Imaging::Internal {

namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

constexpr std::int32_t roundingHalf = 1 << 15;

// For the lambdas of the vector loops, whose arrays of vectors stay in registers only when inlined.
#define INLINED_LAMBDA __attribute__((always_inline))

inline std::int32_t clampedByte(std::int32_t fixed) {
    const std::int32_t v = (fixed + roundingHalf) >> 16;
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// The R'G'B' codes (0–255, in 32-bit lanes) of a vector of pixels: the fixed-point matrix of the scalar loop.
class RgbCodes {
public:
    using D = hn::ScalableTag<std::int32_t>;
    using V = hn::Vec<D>;

    explicit RgbCodes(const YCbCrDecodeCoefficients& k)
        : lumaGain_(hn::Set(d_, k.luma)),
          lumaZero_(hn::Set(d_, k.lumaZero)),
          centre_(hn::Set(d_, 128)),
          redFromCr_(hn::Set(d_, k.redFromCr)),
          greenFromCr_(hn::Set(d_, k.greenFromCr)),
          greenFromCb_(hn::Set(d_, k.greenFromCb)),
          blueFromCb_(hn::Set(d_, k.blueFromCb)),
          half_(hn::Set(d_, roundingHalf)),
          byteMax_(hn::Set(d_, 255)) {}

    static int lanes() { return static_cast<int>(hn::Lanes(D())); }

    // With `chromaPairs`, `cb` and `cr` hold one sample per two pixels (the first pixel even), each spread over its
    // two lanes in registers; otherwise one per pixel. Without `clamped` the codes may lie outside 0–255, for a
    // caller whose packing to bytes saturates them the same way.
    template <bool chromaPairs = false, bool clamped = true>
    void operator()(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr, V& r, V& g, V& b) const {
        const hn::Rebind<std::uint8_t, D> d8;
        const auto chroma = [&](const std::uint8_t* samples) {
#if HWY_TARGET != HWY_SCALAR
            if constexpr (chromaPairs) {
                const auto half = hn::ZeroExtendVector(d8, hn::LoadU(hn::Half<decltype(d8)>(), samples));
                return hn::PromoteTo(d_, hn::InterleaveLower(d8, half, half));
            }
#endif
            return hn::PromoteTo(d_, hn::LoadU(d8, samples));
        };
        const auto y = hn::Mul(hn::Sub(hn::PromoteTo(d_, hn::LoadU(d8, luma)), lumaZero_), lumaGain_);
        const auto u = hn::Sub(chroma(cb), centre_);
        const auto v = hn::Sub(chroma(cr), centre_);
        r = toByte<clamped>(hn::Add(y, hn::Mul(v, redFromCr_)));
        g = toByte<clamped>(hn::Add(y, hn::Add(hn::Mul(v, greenFromCr_), hn::Mul(u, greenFromCb_))));
        b = toByte<clamped>(hn::Add(y, hn::Mul(u, blueFromCb_)));
    }

private:
    template <bool clamped>
    V toByte(V fixed) const {
        const auto code = hn::ShiftRight<16>(hn::Add(fixed, half_));
        return clamped ? hn::Min(hn::Max(code, hn::Zero(d_)), byteMax_) : code;
    }

    D d_;
    V lumaGain_, lumaZero_, centre_, redFromCr_, greenFromCr_, greenFromCb_, blueFromCb_, half_, byteMax_;
};

void DecodeYCbCrPixels(const YCbCrDecodeCoefficients& k, const std::uint8_t* luma, const std::uint8_t* cb,
                       const std::uint8_t* cr, int width, std::uint8_t* rgba) {
    const RgbCodes codes(k);
    const RgbCodes::D d;
    const hn::RebindToUnsigned<decltype(d)> du;
    const int lanes = RgbCodes::lanes();
    const auto alpha = hn::Set(du, 0xFF000000u);
    int i = 0;
    for (; i + lanes <= width; i += lanes) {
        RgbCodes::V r, g, b;
        codes(luma + i, cb + i, cr + i, r, g, b);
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

#if HWY_TARGET != HWY_SCALAR
// LinearOfSrgbCodes of the codes 0–255.
struct CodeCurve {
    template <class DF>
    explicit CodeCurve(DF df) {
        const hn::RebindToSigned<DF> di;
        const int lanes = static_cast<int>(hn::Lanes(df));
        for (int code = 0; code < 256; code += lanes)
            hn::StoreU(LinearOfSrgbCodes(df, hn::ConvertTo(df, hn::Add(hn::Iota(di, 0), hn::Set(di, code)))), df,
                       values + code);
    }
    alignas(64) float values[256 + HWY_MAX_BYTES / 4];
};
#endif

#if HWY_TARGET == HWY_AVX3_DL
// The curve's values of the 256 codes as four planes of bytes (plane k holds byte k of every value's bits), so that
// byte permutations across a plane's four vectors find the values of 64 codes at once: the table's bits, read
// without gathers.
class CodeCurveBytes {
public:
    explicit CodeCurveBytes(const CodeCurve& curve) {
        for (int code = 0; code < 256; ++code) {
            std::uint32_t bits;
            std::memcpy(&bits, &curve.values[code], sizeof bits);
            for (int k = 0; k < 4; ++k) planes_[k][code] = std::uint8_t(bits >> (8 * k));
        }
    }

    // The values of the codes in four vectors of 16 lanes (outside 0–255 a code counts as the nearest end; the
    // unclamped codes of any 8-bit matrix lie far inside ±2^15, where the packing saturates them that way):
    // values[j] lane by lane from codes[j].
    HWY_INLINE void valuesOf(const hn::Vec512<std::int32_t>* codes, hn::Vec512<float>* values) const {
        // Block L (16 bytes) of the packed codes holds lanes 4L … 4L + 3 of codes[0], codes[1], codes[2], codes[3]
        // in turn; saturating to 0–255 as the byte decoder clamps.
        const __m512i bytes = _mm512_packus_epi16(_mm512_packus_epi32(codes[0].raw, codes[1].raw),
                                                  _mm512_packus_epi32(codes[2].raw, codes[3].raw));
        const __mmask64 upperHalf = _mm512_movepi8_mask(bytes);  // codes 128–255
        __m512i plane[4];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            const auto* table = reinterpret_cast<const __m512i*>(planes_[k]);
            const __m512i lower =
                _mm512_permutex2var_epi8(_mm512_load_si512(table), bytes, _mm512_load_si512(table + 1));
            const __m512i upper =
                _mm512_permutex2var_epi8(_mm512_load_si512(table + 2), bytes, _mm512_load_si512(table + 3));
            plane[k] = _mm512_mask_blend_epi8(upperHalf, lower, upper);
        }
        // Interleaving the planes within blocks puts each value's four bytes together, and the packing's order
        // back: bytes 0–3 of every block are codes[0]'s, 4–7 codes[1]'s, and so on.
        const __m512i low01 = _mm512_unpacklo_epi8(plane[0], plane[1]),
                      low23 = _mm512_unpacklo_epi8(plane[2], plane[3]);
        const __m512i high01 = _mm512_unpackhi_epi8(plane[0], plane[1]),
                      high23 = _mm512_unpackhi_epi8(plane[2], plane[3]);
        values[0].raw = _mm512_castsi512_ps(_mm512_unpacklo_epi16(low01, low23));
        values[1].raw = _mm512_castsi512_ps(_mm512_unpackhi_epi16(low01, low23));
        values[2].raw = _mm512_castsi512_ps(_mm512_unpacklo_epi16(high01, high23));
        values[3].raw = _mm512_castsi512_ps(_mm512_unpackhi_epi16(high01, high23));
    }

private:
    alignas(64) std::uint8_t planes_[4][256];
};
#endif

// Whether each of the three affine rows (weights, bias) is finite and adds up in magnitude to far below the float
// range, so that no value in [0, 1] can give an overflow.
inline bool BoundedOverUnitValues(const float* rows) {
    for (int k = 0; k < 3; ++k) {
        double magnitude = 0;
        for (int e = 0; e < 4; ++e) magnitude += std::abs(double(rows[4 * k + e]));
        if (!(magnitude <= 1e37)) return false;  // a not-a-number weight fails too
    }
    return true;
}

// `planar` writes the pixels to four planes `planeStride` floats apart (red, green, blue, alpha) instead of RGBA.
template <bool chromaPairs, bool planar>
int DecodeYCbCrToLinearSrgbOf(const YCbCrDecodeCoefficients& k, const std::uint8_t* luma, const std::uint8_t* cb,
                              const std::uint8_t* cr, int width, float* rgba, const DecodedLayerStep* step,
                              int planeStride) {
#if HWY_TARGET == HWY_SCALAR
    (void)k, (void)luma, (void)cb, (void)cr, (void)width, (void)rgba, (void)step, (void)planeStride;
    return 0;  // one lane: the caller's table loop
#else
    // The chroma samples of the pixel at `at`.
    const auto chromaAt = [](int at) { return chromaPairs ? at / 2 : at; };
    const RgbCodes codes(k);
    const hn::ScalableTag<float> df;
    const hn::RebindToUnsigned<decltype(df)> du;
    const int lanes = RgbCodes::lanes();
    const auto one = hn::BitCast(du, hn::Set(df, 1.0f));
    using VF = hn::Vec<decltype(df)>;
    // The vector of pixels at `at`, as RGBA or as planes.
    const auto store = [&](VF r, VF g, VF b, VF a, int at) {
        if constexpr (planar) {
            hn::StoreU(r, df, rgba + at);
            hn::StoreU(g, df, rgba + planeStride + at);
            hn::StoreU(b, df, rgba + 2 * planeStride + at);
            hn::StoreU(a, df, rgba + 3 * planeStride + at);
        } else {
            hn::StoreInterleaved4(r, g, b, a, df, rgba + 4 * at);
        }
    };
    // Each code's working value is the curve function's. With AVX-512 and byte permutations, blocks of four vectors
    // read the values from the function's table as bytes, a fraction of the function's cost (a two-layer composite
    // took a third less CPU); the rest of a row, and AVX-512 without them, compute the function itself, cheaper than
    // three 16-lane gathers per vector; with narrower vectors a gather from the table reads the same bits for a
    // fraction of the polynomial's cost.
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
    const auto linear = [&](RgbCodes::V c) { return LinearOfSrgbCodes(df, hn::ConvertTo(df, c)); };
#else
    static const CodeCurve curve(df);
    const auto linear = [&](RgbCodes::V c) { return hn::GatherIndex(df, curve.values, c); };
#endif
#if HWY_TARGET == HWY_AVX3_DL
    static const CodeCurveBytes curveBytes{CodeCurve(df)};
#endif
    int i = 0;
    // Calls `vector(at, r, g, b)` with the working values of the row's whole vectors of pixels from `i`, in order,
    // until it returns false (`i` then stays at that vector).
    const auto overRow = [&](auto vector) INLINED_LAMBDA {
#if HWY_TARGET == HWY_AVX3_DL
        while (i + 4 * lanes <= width) {
            RgbCodes::V codeR[4], codeG[4], codeB[4];
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) {
                const int x = i + j * lanes;
                codes.operator()<chromaPairs, false>(luma + x, cb + chromaAt(x), cr + chromaAt(x), codeR[j], codeG[j],
                                                     codeB[j]);
            }
            VF r[4], g[4], b[4];
            curveBytes.valuesOf(codeR, r);
            curveBytes.valuesOf(codeG, g);
            curveBytes.valuesOf(codeB, b);
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) {
                if (!vector(i, r[j], g[j], b[j])) return;
                i += lanes;
            }
        }
#endif
        for (; i + lanes <= width; i += lanes) {
            RgbCodes::V r, g, b;
            codes.operator()<chromaPairs>(luma + i, cb + chromaAt(i), cr + chromaAt(i), r, g, b);
            if (!vector(i, linear(r), linear(g), linear(b))) return;
        }
    };
    if (!step) {
        overRow([&](int at, VF r, VF g, VF b) INLINED_LAMBDA {
            store(r, g, b, hn::BitCast(df, one), at);
            return true;
        });
        return i;
    }
    const auto zero = hn::Zero(df), opacity = hn::Set(df, step->opacity);
    const float* m = step->affineRows;
    // The rows in registers before the loop: the stores to `rgba` could alias them.
    VF rows[12];
    for (int e = 0; e < 12; ++e) rows[e] = m ? hn::Set(df, m[e]) : zero;
    const auto row = [&](int k, VF x, VF y, VF z) {
        return hn::MulAdd(rows[4 * k], x,
                          hn::MulAdd(rows[4 * k + 1], y, hn::MulAdd(rows[4 * k + 2], z, rows[4 * k + 3])));
    };
    if (step->affineAlone) {
        const auto alone = [&](int k, VF x, VF y, VF z) {
            return hn::Add(
                hn::Add(hn::Add(hn::Mul(rows[4 * k], x), hn::Mul(rows[4 * k + 1], y)), hn::Mul(rows[4 * k + 2], z)),
                rows[4 * k + 3]);
        };
        overRow([&](int at, VF r, VF g, VF b) INLINED_LAMBDA {
            store(alone(0, r, g, b), alone(1, r, g, b), alone(2, r, g, b), hn::BitCast(df, one), at);
            return true;
        });
        return i;
    }
    // Working values lie in [0, 1]: rows of finite weights and bias whose magnitudes add up far below the float
    // range cannot leave a value that is not finite, and need no check per vector.
    const auto stepLoop = [&](auto checkFinite) {
        overRow([&](int at, VF r, VF g, VF b) INLINED_LAMBDA {
            if (m) {
                const auto r1 = row(0, r, g, b), g1 = row(1, r, g, b), b1 = row(2, r, g, b);
                if constexpr (decltype(checkFinite)::value) {
                    if (!hn::AllTrue(df, hn::And(hn::IsFinite(r1), hn::And(hn::IsFinite(g1), hn::IsFinite(b1)))))
                        return false;
                }
                r = r1, g = g1, b = b1;
            }
            store(hn::Mul(hn::Add(r, zero), opacity), hn::Mul(hn::Add(g, zero), opacity),
                  hn::Mul(hn::Add(b, zero), opacity), opacity, at);
            return true;
        });
    };
    if (!m || BoundedOverUnitValues(m)) stepLoop(std::false_type{});
    else stepLoop(std::true_type{});
    return i;
#endif
}

int DecodeYCbCrToLinearSrgb(const YCbCrDecodeCoefficients& k, const std::uint8_t* luma, const std::uint8_t* cb,
                            const std::uint8_t* cr, int width, float* rgba, const DecodedLayerStep* step,
                            bool chromaPairs) {
    return chromaPairs ? DecodeYCbCrToLinearSrgbOf<true, false>(k, luma, cb, cr, width, rgba, step, 0)
                       : DecodeYCbCrToLinearSrgbOf<false, false>(k, luma, cb, cr, width, rgba, step, 0);
}

int DecodeYCbCrPairsToLinearSrgbPlanes(const YCbCrDecodeCoefficients& k, const std::uint8_t* luma,
                                       const std::uint8_t* cb, const std::uint8_t* cr, int width, float* planes,
                                       int planeStride, const DecodedLayerStep* step) {
    return DecodeYCbCrToLinearSrgbOf<true, true>(k, luma, cb, cr, width, planes, step, planeStride);
}

void LinearOfSrgbBytes(const std::uint8_t* codes, int count, float* out) {
#if HWY_TARGET == HWY_SCALAR
    for (int i = 0; i < count; ++i) {
        const double v = codes[i] / 255.0;
        out[i] = float(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
#else
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::Rebind<std::uint8_t, decltype(di)> d8;
    const int lanes = static_cast<int>(hn::Lanes(df));
    for (int i = 0; i < count; i += lanes) {
        alignas(64) std::uint8_t in[HWY_MAX_BYTES / 4] = {};
        alignas(64) float result[HWY_MAX_BYTES / 4];
        const int n = std::min(lanes, count - i);
        std::copy(codes + i, codes + i + n, in);
        hn::Store(LinearOfSrgbCodes(df, hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(d8, in)))), df, result);
        std::copy(result, result + n, out + i);
    }
#endif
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

const char* KernelTarget() { return hwy::TargetName(HWY_TARGET); }

}  // namespace HWY_NAMESPACE
}  // namespace Platform::Imaging::Internal
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Platform::Imaging::Internal {

HWY_EXPORT(DecodeYCbCrPixels);
HWY_EXPORT(RepeatEachSample);
HWY_EXPORT(DecodeYCbCrToLinearSrgb);
HWY_EXPORT(DecodeYCbCrPairsToLinearSrgbPlanes);
HWY_EXPORT(LinearOfSrgbBytes);
HWY_EXPORT(KernelTarget);

void decodeYCbCrPixels(const YCbCrDecodeCoefficients& k, const std::uint8_t* luma, const std::uint8_t* cb,
                       const std::uint8_t* cr, int width, std::uint8_t* rgba) {
    HWY_DYNAMIC_DISPATCH(DecodeYCbCrPixels)(k, luma, cb, cr, width, rgba);
}

void repeatEachSample(const std::uint8_t* samples, int count, std::uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(RepeatEachSample)(samples, count, out);
}

int decodeYCbCrToLinearSrgb(const YCbCrDecodeCoefficients& k, const std::uint8_t* luma, const std::uint8_t* cb,
                            const std::uint8_t* cr, int width, float* rgba) {
    return HWY_DYNAMIC_DISPATCH(DecodeYCbCrToLinearSrgb)(k, luma, cb, cr, width, rgba, nullptr, false);
}

int decodeYCbCrToLinearSrgb(const YCbCrDecodeCoefficients& k, const std::uint8_t* luma, const std::uint8_t* cb,
                            const std::uint8_t* cr, int width, float* rgba, const DecodedLayerStep& step) {
    return HWY_DYNAMIC_DISPATCH(DecodeYCbCrToLinearSrgb)(k, luma, cb, cr, width, rgba, &step, false);
}

int decodeYCbCrPairsToLinearSrgb(const YCbCrDecodeCoefficients& k, const std::uint8_t* luma, const std::uint8_t* cb,
                                 const std::uint8_t* cr, int width, float* rgba, const DecodedLayerStep* step) {
    return HWY_DYNAMIC_DISPATCH(DecodeYCbCrToLinearSrgb)(k, luma, cb, cr, width, rgba, step, true);
}

int decodeYCbCrPairsToLinearSrgbPlanes(const YCbCrDecodeCoefficients& k, const std::uint8_t* luma,
                                       const std::uint8_t* cb, const std::uint8_t* cr, int width, float* planes,
                                       int planeStride, const DecodedLayerStep* step) {
    return HWY_DYNAMIC_DISPATCH(DecodeYCbCrPairsToLinearSrgbPlanes)(k, luma, cb, cr, width, planes, planeStride, step);
}

void linearOfSrgbBytes(const std::uint8_t* codes, int count, float* out) {
    HWY_DYNAMIC_DISPATCH(LinearOfSrgbBytes)(codes, count, out);
}

const char* yCbCrKernelTarget() { return HWY_DYNAMIC_DISPATCH(KernelTarget)(); }

}  // namespace Platform::Imaging::Internal
#endif
