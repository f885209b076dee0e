// Compiled once per SIMD target by Highway's foreach_target; the dispatching functions are at the end.
#undef HWY_TARGET_INCLUDE
// Must name this very file: foreach_target.h includes it again for each further SIMD target, and
// every pass compiles the kernels below into a namespace of its own. The kernels share one
// contract: they handle whole vectors only and return how many pixels they did, always from the
// start of the row, and the caller finishes the rest.
#define HWY_TARGET_INCLUDE "Platform/Imaging/Internal/WideYCbCrKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "Platform/Imaging/Internal/SrgbCurve-inl.h"

#include "Platform/Imaging/Internal/WideYCbCrKernels.h"

// From here to HWY_AFTER_NAMESPACE functions are compiled with the current target's instructions.
// Code using vectors has to stay between the two, and inside HWY_NAMESPACE so that the targets'
// versions do not clash.
HWY_BEFORE_NAMESPACE();
namespace Platform::Imaging::Internal {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// One lane: every pixel is the caller's.
int DecodeYCbCrWords(const YCbCrToRgbTerms&, const std::uint16_t*, const std::uint16_t*, const std::uint16_t*, int,
                     bool, float*) {
    return 0;
}
int EncodeSrgbPlanes(const float*, int, float*, float*, float*, float*) { return 0; }
int EncodeSrgbPlanesFromPlanes(const float*, int, int, float*, float*, float*, float*) { return 0; }
int AddPlanes(float*, float*, float*, const float*, const float*, const float*, int) { return 0; }
template <typename Sample>
int EncodeLumaSamples(const RgbToYCbCrTerms&, const float*, const float*, const float*, int, Sample*) {
    return 0;
}
template <typename Sample>
int EncodeChromaSamples(const RgbToYCbCrTerms&, const float*, const float*, const float*, int, bool, int, Sample*,
                        Sample*) {
    return 0;
}
#else

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;

// Brings values into the range the sRGB curve functions are made for; their polynomials and tables
// do not cover anything outside it.
HWY_INLINE VF Clamped01(DF df, VF v) { return hn::Min(hn::Max(v, hn::Zero(df)), hn::Set(df, 1.0f)); }

// All three inputs are indexed by the same pixel, so chroma must already be at full width. With 4
// lanes and a width of 10 the loop does pixels 0 to 7 and returns 8, leaving two to the caller.
int DecodeYCbCrWords(const YCbCrToRgbTerms& k, const std::uint16_t* luma, const std::uint16_t* cb,
                     const std::uint16_t* cr, int width, bool toLinearSrgb, float* rgba) {
    const DF df;
    const hn::RebindToSigned<DF> di;
    const hn::Rebind<std::uint16_t, DF> d16;
    const int lanes = static_cast<int>(hn::Lanes(df));
    const auto lumaZero = hn::Set(df, k.lumaZero), lumaGain = hn::Set(df, k.lumaGain);
    const auto chromaZero = hn::Set(df, k.chromaZero);
    const auto redFromCr = hn::Set(df, k.redFromCr), greenFromCr = hn::Set(df, k.greenFromCr);
    const auto greenFromCb = hn::Set(df, k.greenFromCb), blueFromCb = hn::Set(df, k.blueFromCb);
    const auto byteScale = hn::Set(df, 255.0f), one = hn::Set(df, 1.0f);
    // Widens 16-bit codes to 32 bits unsigned, so that 65535 stays positive; the signed view of
    // the same bits is then converted to float without loss.
    const auto load = [&](const std::uint16_t* p) {
        return hn::ConvertTo(df,
                             hn::BitCast(di, hn::PromoteTo(hn::RebindToUnsigned<decltype(di)>(), hn::LoadU(d16, p))));
    };
    int i = 0;
    for (; i + lanes <= width; i += lanes) {
        // Luma at `lumaZero` becomes 0, and chroma at `chromaZero` becomes 0 as well, so a grey
        // pixel gets the same value in red, green and blue.
        const auto y = hn::Mul(hn::Sub(load(luma + i), lumaZero), lumaGain);
        const auto u = hn::Sub(load(cb + i), chromaZero), v = hn::Sub(load(cr + i), chromaZero);
        auto r = Clamped01(df, hn::MulAdd(v, redFromCr, y));
        // Both green terms are added, so the factors in `k` have to carry their own sign.
        auto g = Clamped01(df, hn::MulAdd(u, greenFromCb, hn::MulAdd(v, greenFromCr, y)));
        auto b = Clamped01(df, hn::MulAdd(u, blueFromCb, y));
        // The clamped 0–1 values are scaled to 0–255 because LinearOfSrgbCodes takes codes on that
        // scale. Without the flag the output stays transfer-encoded.
        if (toLinearSrgb) {
            r = LinearOfSrgbCodes(df, hn::Mul(r, byteScale));
            g = LinearOfSrgbCodes(df, hn::Mul(g, byteScale));
            b = LinearOfSrgbCodes(df, hn::Mul(b, byteScale));
        }
        hn::StoreInterleaved4(r, g, b, one, df, rgba + 4 * i);
    }
    return i;
}

// `planeStride` 0 reads RGBA pixels, otherwise four planes that many floats apart.
int EncodeSrgbPlanesOf(const float* rgba, int planeStride, int width, float* red, float* green, float* blue,
                       float* alpha) {
    const DF df;
    const int lanes = static_cast<int>(hn::Lanes(df));
    const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f);
    int i = 0;
    for (; i + lanes <= width; i += lanes) {
        VF r, g, b, a;
        // With a stride of 64, pixel 5 has its red at index 5, green at 69, blue at 133 and alpha
        // at 197.
        if (planeStride) {
            r = hn::LoadU(df, rgba + i), g = hn::LoadU(df, rgba + planeStride + i);
            b = hn::LoadU(df, rgba + 2 * planeStride + i), a = hn::LoadU(df, rgba + 3 * planeStride + i);
        } else {
            hn::LoadInterleaved4(df, rgba + 4 * i, r, g, b, a);
        }
        // Straight colour: premultiplied over alpha (1 where opaque, nothing where transparent). Opaque pixels, the
        // usual case, keep their colour: no division then.
        const auto opaque = hn::Eq(a, one);
        const bool allOpaque = hn::AllTrue(df, opaque);
        if (!allOpaque) {
            const auto visible = hn::Gt(a, zero);
            // Where alpha is not above zero the divisor is replaced by 1 and the inverse by 0, so
            // nothing is divided by zero and the colour becomes black. Elsewhere a premultiplied
            // 0.25 at alpha 0.5 gives back 0.5.
            const auto inverse = hn::IfThenElseZero(visible, hn::Div(one, hn::IfThenElse(visible, a, one)));
            r = hn::IfThenElse(opaque, r, hn::Mul(r, inverse));
            g = hn::IfThenElse(opaque, g, hn::Mul(g, inverse));
            b = hn::IfThenElse(opaque, b, hn::Mul(b, inverse));
        }
        const auto coverage = Clamped01(df, a);
        // Clamping comes after the division, since a premultiplied component larger than its alpha
        // ends up above 1, outside the domain of SrgbOfLinear.
        auto encodedRed = Clamped01(df, r), encodedGreen = Clamped01(df, g), encodedBlue = Clamped01(df, b);
        SrgbOfLinear(df, encodedRed, encodedGreen, encodedBlue);
        // With an alpha plane the colour is stored straight, beside its coverage. Without one it
        // is blended onto black after encoding, on the encoded scale: 0.8 at alpha 0.5 becomes
        // 0.4.
        if (alpha) {
            hn::StoreU(coverage, df, alpha + i);
        } else if (!allOpaque) {  // over black; opaque colour stays as it is
            encodedRed = hn::Mul(encodedRed, coverage);
            encodedGreen = hn::Mul(encodedGreen, coverage);
            encodedBlue = hn::Mul(encodedBlue, coverage);
        }
        hn::StoreU(encodedRed, df, red + i);
        hn::StoreU(encodedGreen, df, green + i);
        hn::StoreU(encodedBlue, df, blue + i);
    }
    return i;
}

// Stride 0 is the mark for interleaved pixels.
int EncodeSrgbPlanes(const float* rgba, int width, float* red, float* green, float* blue, float* alpha) {
    return EncodeSrgbPlanesOf(rgba, 0, width, red, green, blue, alpha);
}

// `planeStride` must not be 0 here, or the planes would be read as interleaved RGBA.
int EncodeSrgbPlanesFromPlanes(const float* planes, int planeStride, int width, float* red, float* green, float* blue,
                               float* alpha) {
    return EncodeSrgbPlanesOf(planes, planeStride, width, red, green, blue, alpha);
}

// Sums into the first three planes in place. EncodeChromaSamples divides by its `rows` but reads a
// single row, so for more than one row its input has to be a sum like this.
int AddPlanes(float* red, float* green, float* blue, const float* otherRed, const float* otherGreen,
              const float* otherBlue, int width) {
    const DF df;
    const int lanes = static_cast<int>(hn::Lanes(df));
    int i = 0;
    for (; i + lanes <= width; i += lanes) {
        hn::StoreU(hn::Add(hn::LoadU(df, red + i), hn::LoadU(df, otherRed + i)), df, red + i);
        hn::StoreU(hn::Add(hn::LoadU(df, green + i), hn::LoadU(df, otherGreen + i)), df, green + i);
        hn::StoreU(hn::Add(hn::LoadU(df, blue + i), hn::LoadU(df, otherBlue + i)), df, blue + i);
    }
    return i;
}

// The nearest code, clamped to 0 … maxCode, as `Sample`s.
template <typename Sample>
HWY_INLINE void StoreCodes(DF df, VF value, VF maxCode, Sample* out) {
    const hn::RebindToSigned<DF> di;
    // This tag has as many lanes as the float vector, so exactly that many samples are written,
    // whether they are bytes or words.
    const hn::Rebind<Sample, decltype(di)> ds;
    // Clamping precedes the conversion, so `maxCode` must fit in `Sample`. Ties round to even:
    // 100.5 becomes 100 and 101.5 becomes 102.
    const auto code = hn::ConvertTo(di, hn::Round(hn::Min(hn::Max(value, hn::Zero(df)), maxCode)));
    hn::StoreU(hn::DemoteTo(ds, code), ds, out);
}

template <typename Sample>
int EncodeLumaSamples(const RgbToYCbCrTerms& k, const float* red, const float* green, const float* blue, int width,
                      Sample* luma) {
    const DF df;
    const int lanes = static_cast<int>(hn::Lanes(df));
    const auto yR = hn::Set(df, k.yR), yG = hn::Set(df, k.yG), yB = hn::Set(df, k.yB);
    const auto zero = hn::Set(df, k.lumaZero), maxCode = hn::Set(df, k.maxCode);
    int i = 0;
    for (; i + lanes <= width; i += lanes) {
        // A weighted sum starting from the luma zero, so black lands exactly on that code. The
        // weights already include the scale to codes, as nothing is multiplied afterwards.
        const auto y =
            hn::MulAdd(hn::LoadU(df, blue + i), yB,
                       hn::MulAdd(hn::LoadU(df, green + i), yG, hn::MulAdd(hn::LoadU(df, red + i), yR, zero)));
        StoreCodes(df, y, maxCode, luma + i);
    }
    return i;
}

// Returns pixels consumed, not chroma samples written. With `pairs`, 4 lanes and a width of 20,
// two rounds of 8 pixels write 8 samples to each plane and 16 is returned, so the caller goes on
// at pixel 16 and chroma sample 8.
template <typename Sample>
int EncodeChromaSamples(const RgbToYCbCrTerms& k, const float* red, const float* green, const float* blue, int width,
                        bool pairs, int rows, Sample* cb, Sample* cr) {
    const DF df;
    const int lanes = static_cast<int>(hn::Lanes(df));
    // Averaging is folded into the weights: pairs over two rows add up four pixels, so each weight
    // is taken times 1/4 and the sums need no division of their own. The zero offset is added once
    // and stays unscaled.
    const float mean = 1.0f / float(rows * (pairs ? 2 : 1));
    const auto cbR = hn::Set(df, k.cbR * mean), cbG = hn::Set(df, k.cbG * mean), cbB = hn::Set(df, k.cbB * mean);
    const auto crR = hn::Set(df, k.crR * mean), crG = hn::Set(df, k.crG * mean), crB = hn::Set(df, k.crB * mean);
    const auto zero = hn::Set(df, k.chromaZero), maxCode = hn::Set(df, k.maxCode);
    const auto store = [&](VF r, VF g, VF b, int at) {
        StoreCodes(df, hn::MulAdd(b, cbB, hn::MulAdd(g, cbG, hn::MulAdd(r, cbR, zero))), maxCode, cb + at);
        StoreCodes(df, hn::MulAdd(b, crB, hn::MulAdd(g, crG, hn::MulAdd(r, crR, zero))), maxCode, cr + at);
    };
    int i = 0;
    // One chroma sample per column; `rows` may still be above 1, in which case only the vertical
    // mean applies.
    if (!pairs) {
        for (; i + lanes <= width; i += lanes)
            store(hn::LoadU(df, red + i), hn::LoadU(df, green + i), hn::LoadU(df, blue + i), i);
        return i;
    }
    // Two vectors of pixels give one of blocks: the even column plus the odd one.
    const auto blocks = [&](const float* plane, int at) {
        const auto first = hn::LoadU(df, plane + at), second = hn::LoadU(df, plane + at + lanes);
        // With 4 lanes and pixels p0 to p7, the even columns are p0 p2 p4 p6 and the odd ones p1
        // p3 p5 p7, so the sum holds p0+p1, p2+p3, p4+p5 and p6+p7 in order.
        return hn::Add(hn::ConcatEven(df, second, first), hn::ConcatOdd(df, second, first));
    };
    // A round needs two full vectors of pixels, so up to 2 · lanes − 1 pixels can be left over.
    // Blocks start at even pixels, which makes i / 2 the index of their sample.
    for (; i + 2 * lanes <= width; i += 2 * lanes) store(blocks(red, i), blocks(green, i), blocks(blue, i), i / 2);
    return i;
}
#endif

// HWY_EXPORT below takes the name of an ordinary function, so each sample type gets a plain
// wrapper around the template.
int EncodeLumaBytes(const RgbToYCbCrTerms& k, const float* red, const float* green, const float* blue, int width,
                    std::uint8_t* luma) {
    return EncodeLumaSamples(k, red, green, blue, width, luma);
}
int EncodeLumaWords(const RgbToYCbCrTerms& k, const float* red, const float* green, const float* blue, int width,
                    std::uint16_t* luma) {
    return EncodeLumaSamples(k, red, green, blue, width, luma);
}
int EncodeChromaBytes(const RgbToYCbCrTerms& k, const float* red, const float* green, const float* blue, int width,
                      bool pairs, int rows, std::uint8_t* cb, std::uint8_t* cr) {
    return EncodeChromaSamples(k, red, green, blue, width, pairs, rows, cb, cr);
}
int EncodeChromaWords(const RgbToYCbCrTerms& k, const float* red, const float* green, const float* blue, int width,
                      bool pairs, int rows, std::uint16_t* cb, std::uint16_t* cr) {
    return EncodeChromaSamples(k, red, green, blue, width, pairs, rows, cb, cr);
}

}  // namespace HWY_NAMESPACE
}  // namespace Platform::Imaging::Internal
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Platform::Imaging::Internal {

// Each export builds a table of one kernel's versions, one entry per compiled target. HWY_ONCE
// lets this part through in a single pass, so the tables and the public functions are defined
// once.
HWY_EXPORT(DecodeYCbCrWords);
HWY_EXPORT(EncodeSrgbPlanes);
HWY_EXPORT(EncodeSrgbPlanesFromPlanes);
HWY_EXPORT(AddPlanes);
HWY_EXPORT(EncodeLumaBytes);
HWY_EXPORT(EncodeLumaWords);
HWY_EXPORT(EncodeChromaBytes);
HWY_EXPORT(EncodeChromaWords);

// The version is chosen at run time for the CPU in use. The vector length, and with it the
// returned count, can differ between machines, so callers must go by the count and not assume a
// multiple.
int decodeYCbCrWords(const YCbCrToRgbTerms& k, const std::uint16_t* luma, const std::uint16_t* cb,
                     const std::uint16_t* cr, int width, bool toLinearSrgb, float* rgba) {
    return HWY_DYNAMIC_DISPATCH(DecodeYCbCrWords)(k, luma, cb, cr, width, toLinearSrgb, rgba);
}

int encodeSrgbPlanes(const float* rgba, int width, float* red, float* green, float* blue, float* alpha) {
    return HWY_DYNAMIC_DISPATCH(EncodeSrgbPlanes)(rgba, width, red, green, blue, alpha);
}

int encodeSrgbPlanesFromPlanes(const float* planes, int planeStride, int width, float* red, float* green, float* blue,
                               float* alpha) {
    return HWY_DYNAMIC_DISPATCH(EncodeSrgbPlanesFromPlanes)(planes, planeStride, width, red, green, blue, alpha);
}

int addPlanes(float* red, float* green, float* blue, const float* otherRed, const float* otherGreen,
              const float* otherBlue, int width) {
    return HWY_DYNAMIC_DISPATCH(AddPlanes)(red, green, blue, otherRed, otherGreen, otherBlue, width);
}

// The type of the output pointer picks the overload, and with it the byte or the word kernel.
// `k.maxCode` has to suit that type.
int encodeLumaCodes(const RgbToYCbCrTerms& k, const float* red, const float* green, const float* blue, int width,
                    std::uint8_t* luma) {
    return HWY_DYNAMIC_DISPATCH(EncodeLumaBytes)(k, red, green, blue, width, luma);
}

int encodeLumaCodes(const RgbToYCbCrTerms& k, const float* red, const float* green, const float* blue, int width,
                    std::uint16_t* luma) {
    return HWY_DYNAMIC_DISPATCH(EncodeLumaWords)(k, red, green, blue, width, luma);
}

// `red`, `green` and `blue` hold sums over `rows` rows, and `width` counts pixels even when
// `pairs` halves the output.
int encodeChromaCodes(const RgbToYCbCrTerms& k, const float* red, const float* green, const float* blue, int width,
                      bool pairs, int rows, std::uint8_t* cb, std::uint8_t* cr) {
    return HWY_DYNAMIC_DISPATCH(EncodeChromaBytes)(k, red, green, blue, width, pairs, rows, cb, cr);
}

int encodeChromaCodes(const RgbToYCbCrTerms& k, const float* red, const float* green, const float* blue, int width,
                      bool pairs, int rows, std::uint16_t* cb, std::uint16_t* cr) {
    return HWY_DYNAMIC_DISPATCH(EncodeChromaWords)(k, red, green, blue, width, pairs, rows, cb, cr);
}

}  // namespace Platform::Imaging::Internal
#endif
