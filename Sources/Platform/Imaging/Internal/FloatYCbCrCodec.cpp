/*
 * Converts rows between Y'CbCr samples of 8 or more bits and linear float RGBA in the working
 * space. Decoding widens the samples to words, applies the matrix to get encoded RGB and then
 * linearises it; alpha is weighed in afterwards by a separate call. Encoding goes through
 * RgbPlanes: toPlanes makes encoded RGB, rows may be added together for shared chroma, and luma,
 * chroma and alpha codes are made from the planes. Constants are computed once in the
 * constructors. Vector kernels take the leading pixels and report how many, and the scalar loops
 * here finish the row.
 */
#include "Platform/Imaging/Internal/FloatYCbCrCodec.h"

#include <algorithm>
#include <cmath>

#include "Platform/Imaging/Internal/ColorCodec.h"

namespace Platform::Imaging::Internal {
namespace {

// The size of the decoder's stack buffers, so decodeRow must not be given a greater width.
constexpr int spanWidth = SpanScratch::maxSpanWidth;

// Luma and chroma excursions and zeros, in codes of the depth: limited range scales the 8-bit 219 and 224 steps
// (16–235 becomes 64–940 at 10 bits); full range spans every code.
struct CodeRange {
    float lumaZero, lumaCodes, chromaZero, chromaCodes, maxCode;
};
// The depth must be at least 8, or the first shift would be negative. At 10 bits limited range
// gives steps 4, luma 64 with 876 codes, chroma 512 with 896 codes and a maximum of 1023.
CodeRange codeRange(const YCbCrEncoding& e, int bitDepth) {
    const float steps = float(1 << (bitDepth - 8));
    const float maxCode = float((1 << bitDepth) - 1);
    const float chromaZero = float(1 << (bitDepth - 1));
    if (e.fullRange) return {0, maxCode, chromaZero, maxCode, maxCode};
    return {16 * steps, 219 * steps, chromaZero, 224 * steps, maxCode};
}

// The comparisons are ordered so that NaN fails the first and becomes 0.
float clamped01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Clamps before the cast, as converting a float outside the type's range is undefined. Under the
// default rounding mode halves go to the even code: 2.5 becomes 2.
template <typename Sample>
Sample codeOf(float value, float maxCode) {
    return static_cast<Sample>(std::nearbyint(std::clamp(value, 0.0f, maxCode)));
}

// Samples x … x + width − 1 of a row as words, chroma repeated over the columns each sample stands for.
template <typename Sample>
void widenSpan(const std::uint8_t* lumaRow, const std::uint8_t* cbRow, const std::uint8_t* crRow, bool halfWidthChroma,
               int x, int width, std::uint16_t* y, std::uint16_t* u, std::uint16_t* v) {
    // Only luma is moved to `x` here; the chroma pointers stay at the row's start because their
    // column depends on the subsampling.
    const auto* luma = reinterpret_cast<const Sample*>(lumaRow) + x;
    const auto* cb = reinterpret_cast<const Sample*>(cbRow);
    const auto* cr = reinterpret_cast<const Sample*>(crRow);
    for (int i = 0; i < width; ++i) y[i] = luma[i];
    if (!halfWidthChroma) {
        for (int i = 0; i < width; ++i) u[i] = cb[x + i], v[i] = cr[x + i];
        return;
    }
    for (int i = 0; i < width; ++i) {
        // The column comes from the absolute position, so a span may start on an odd pixel: x = 5
        // reads columns 2, 3, 3.
        const int column = (x + i) >> 1;
        u[i] = cb[column];
        v[i] = cr[column];
    }
}

}  // namespace

FloatYCbCrDecoder::FloatYCbCrDecoder(const YCbCrEncoding& e, int bitDepth, ColorSpace space)
    : bitDepth_(bitDepth), space_(space) {
    // Green takes what the other two weights leave, so the three add up to 1 and white gets full
    // luma.
    const double kr = e.redWeight, kb = e.blueWeight, kg = 1.0 - kr - kb;
    const CodeRange range = codeRange(e, bitDepth);
    const double chromaGain = 1.0 / range.chromaCodes;
    k_.lumaZero = range.lumaZero;
    k_.lumaGain = float(1.0 / range.lumaCodes);
    k_.chromaZero = range.chromaZero;
    // Carries both the matrix factor and the step from codes to units: with a red weight of 0.2126
    // at 8-bit limited range it is 1.5748 / 224, about 0.00703.
    k_.redFromCr = float(2 * (1 - kr) * chromaGain);
    k_.blueFromCb = float(2 * (1 - kb) * chromaGain);
    // The green factors follow from solving Y' = kr R' + kg G' + kb B' for G', hence the minus
    // signs and the division by kg.
    k_.greenFromCr = float(-2 * (1 - kr) * kr / kg * chromaGain);
    k_.greenFromCb = float(-2 * (1 - kb) * kb / kg * chromaGain);
}

void FloatYCbCrDecoder::decodeRow(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr,
                                  bool halfWidthChroma, int x, int width, float* rgba) const {
    // The span's samples as one 16-bit word per pixel each.
    alignas(64) std::uint16_t y[spanWidth], u[spanWidth], v[spanWidth];
    // Above 8 bits each sample is read as a 16-bit word whose value is the code itself, as the
    // constants are in codes of the depth.
    if (bitDepth_ == 8) widenSpan<std::uint8_t>(luma, cb, cr, halfWidthChroma, x, width, y, u, v);
    else widenSpan<std::uint16_t>(luma, cb, cr, halfWidthChroma, x, width, y, u, v);
    const bool srgb = space_ == ColorSpace::sRGB;
    // The kernel gets the sRGB flag and the tail loop checks it too, so for sRGB the pixels are
    // already linear after the loop.
    int i = decodeYCbCrWords(k_, y, u, v, width, srgb, rgba);
    for (; i < width; ++i) {
        const float luma0 = (float(y[i]) - k_.lumaZero) * k_.lumaGain;
        const float cbTerm = float(u[i]) - k_.chromaZero, crTerm = float(v[i]) - k_.chromaZero;
        float* p = rgba + 4 * i;
        // Clamped before the transfer curve: codes outside the nominal range, such as luma above
        // white, do not reach it.
        p[0] = clamped01(luma0 + k_.redFromCr * crTerm);
        p[1] = clamped01(luma0 + k_.greenFromCr * crTerm + k_.greenFromCb * cbTerm);
        p[2] = clamped01(luma0 + k_.blueFromCb * cbTerm);
        p[3] = 1.0f;
        if (srgb)
            for (int c = 0; c < 3; ++c) p[c] = float(Transfer::srgbToLinear(p[c]));
    }
    if (srgb) return;
    // For other spaces the pixels are still encoded, so this pass starts again at 0 and covers
    // those of the kernel as well. Running it for sRGB would decode twice.
    const ColorCodec& codec = ColorCodec::of(space_);
    for (int j = 0; j < width; ++j) codec.decodeColor(rgba[4 * j], rgba[4 * j + 1], rgba[4 * j + 2]);
}

// Must follow decodeRow, which sets alpha to 1 and leaves straight linear colour; this call
// premultiplies it in place.
void FloatYCbCrDecoder::weighByAlpha(const std::uint8_t* alpha, int x, int width, float* rgba) const {
    // Alpha spans every code even if luma is limited range: 1023 is opaque at 10 bits. A word
    // above that counts as 1.
    const float opaque = float((1 << bitDepth_) - 1);
    const auto weigh = [&](const auto* codes) {
        for (int i = 0; i < width; ++i) {
            const float a = std::min(float(codes[x + i]) / opaque, 1.0f);
            float* p = rgba + 4 * i;
            p[0] *= a;
            p[1] *= a;
            p[2] *= a;
            p[3] = a;
        }
    };
    if (bitDepth_ == 8) weigh(alpha);
    else weigh(reinterpret_cast<const std::uint16_t*>(alpha));
}

// Adds another row's encoded RGB to this one. The planes then hold sums, which encodeChroma
// divides by its `rows`; encodeLuma does not divide and needs the planes of a single row.
void RgbPlanes::add(const RgbPlanes& other, int width) {
    for (int i = addPlanes(red, green, blue, other.red, other.green, other.blue, width); i < width; ++i) {
        red[i] += other.red[i];
        green[i] += other.green[i];
        blue[i] += other.blue[i];
    }
}

FloatYCbCrEncoder::FloatYCbCrEncoder(const YCbCrEncoding& e, int bitDepth, ColorSpace space) : space_(space) {
    const double kr = e.redWeight, kb = e.blueWeight, kg = 1.0 - kr - kb;
    const CodeRange range = codeRange(e, bitDepth);
    k_.yR = float(kr * range.lumaCodes);
    k_.yG = float(kg * range.lumaCodes);
    k_.yB = float(kb * range.lumaCodes);
    k_.lumaZero = range.lumaZero;
    // Cb = (B' − Y') / (2 (1 − kb)), Cr = (R' − Y') / (2 (1 − kr)), scaled to the chroma range about its zero.
    const double cbScale = range.chromaCodes / (2 * (1 - kb)), crScale = range.chromaCodes / (2 * (1 - kr));
    k_.cbR = float(-kr * cbScale);
    k_.cbG = float(-kg * cbScale);
    // Comes to half the chroma codes, 112 at 8-bit limited range, so pure blue reaches 128 + 112 =
    // 240. The three Cb factors add up to zero, which puts greys at the chroma zero.
    k_.cbB = float((1 - kb) * cbScale);
    k_.crR = float((1 - kr) * crScale);
    k_.crG = float(-kg * crScale);
    k_.crB = float(-kb * crScale);
    k_.chromaZero = range.chromaZero;
    k_.maxCode = range.maxCode;
}

void FloatYCbCrEncoder::toPlanes(const float* rgba, int width, RgbPlanes& planes, float* coverage) const {
    // A stride of 0 marks interleaved RGBA pixels; toPlanesOf tells the two layouts apart by it.
    toPlanesOf(rgba, 0, width, planes, coverage);
}

void FloatYCbCrEncoder::toPlanesFromPlanarSpan(const float* span, int width, RgbPlanes& planes, float* coverage) const {
    toPlanesOf(span, spanPlaneStride, width, planes, coverage);
}

void FloatYCbCrEncoder::toPlanesOf(const float* pixels, int planeStride, int width, RgbPlanes& planes,
                                   float* coverage) const {
    const bool srgb = space_ == ColorSpace::sRGB;
    // Kernels exist only for sRGB, one for each layout; in other spaces the loop below does every
    // pixel.
    const int done = !srgb         ? 0
                     : planeStride ? encodeSrgbPlanesFromPlanes(pixels, planeStride, width, planes.red, planes.green,
                                                                planes.blue, coverage)
                                   : encodeSrgbPlanes(pixels, width, planes.red, planes.green, planes.blue, coverage);
    const ColorCodec& codec = ColorCodec::of(space_);
    // Component c of pixel i, from RGBA pixels or from planes.
    const auto component = [&](int i, int c) { return planeStride ? pixels[c * planeStride + i] : pixels[4 * i + c]; };
    for (int i = done; i < width; ++i) {
        const float a = component(i, 3);
        float r = 0, g = 0, b = 0;
        if (coverage) coverage[i] = clamped01(a);
        // The colour is made straight before encoding, since the curve is not linear. With a zero,
        // negative or NaN alpha it stays black and nothing is divided.
        if (a > 0.0f) {
            r = a == 1.0f ? component(i, 0) : component(i, 0) / a;
            g = a == 1.0f ? component(i, 1) : component(i, 1) / a;
            b = a == 1.0f ? component(i, 2) : component(i, 2) / a;
            // The matrix applies to linear light, so it has to come before the curve.
            if (codec.convertsPrimaries()) codec.fromWorkingPrimaries(r, g, b);
            // Negative light is black; the encoded value stops at white.
            const auto encoded = [&](float c) {
                // sRGB input is cut to [0, 1] before the curve. Other curves may take light above
                // 1, so there only the encoded result is capped.
                return clamped01(srgb ? float(Transfer::linearToSrgb(clamped01(c))) : codec.encode(std::max(c, 0.0f)));
            };
            // Over black, unless the alpha goes to a plane of its own.
            const float weight = coverage ? 1.0f : clamped01(a);
            r = encoded(r) * weight;
            g = encoded(g) * weight;
            b = encoded(b) * weight;
        }
        planes.red[i] = r;
        planes.green[i] = g;
        planes.blue[i] = b;
    }
}

template <typename Sample>
void FloatYCbCrEncoder::encodeLuma(const RgbPlanes& planes, int width, Sample* luma) const {
    int i = encodeLumaCodes(k_, planes.red, planes.green, planes.blue, width, luma);
    for (; i < width; ++i)
        luma[i] = codeOf<Sample>(k_.lumaZero + k_.yR * planes.red[i] + k_.yG * planes.green[i] + k_.yB * planes.blue[i],
                                 k_.maxCode);
}

// Expects planes that hold the sum of `rows` rows and averages them over the rows and, with
// `pairs`, over two columns.
template <typename Sample>
void FloatYCbCrEncoder::encodeChroma(const RgbPlanes& planes, int width, bool pairs, int rows, Sample* cb,
                                     Sample* cr) const {
    int i = encodeChromaCodes(k_, planes.red, planes.green, planes.blue, width, pairs, rows, cb, cr);
    const int step = pairs ? 2 : 1;
    for (; i < width; i += step) {
        const int next = pairs && i + 1 < width ? i + 1 : i;  // an odd last column stands alone
        // The number of samples in the sum: 4 for a pair over two rows, 2 for a lone last column.
        // At width 5 the third chroma sample comes from pixel 4 alone.
        const float samples = float(rows * (next == i ? 1 : 2));
        const float r = (planes.red[i] + (next == i ? 0.0f : planes.red[next])) / samples;
        const float g = (planes.green[i] + (next == i ? 0.0f : planes.green[next])) / samples;
        const float b = (planes.blue[i] + (next == i ? 0.0f : planes.blue[next])) / samples;
        const int at = pairs ? i / 2 : i;
        cb[at] = codeOf<Sample>(k_.chromaZero + k_.cbR * r + k_.cbG * g + k_.cbB * b, k_.maxCode);
        cr[at] = codeOf<Sample>(k_.chromaZero + k_.crR * r + k_.crG * g + k_.crB * b, k_.maxCode);
    }
}

// Uses the full code range, matching weighByAlpha: coverage 0.5 at 8 bits is 127.5 and rounds to
// 128.
template <typename Sample>
void FloatYCbCrEncoder::encodeAlpha(const float* coverage, int width, Sample* alpha) const {
    for (int i = 0; i < width; ++i) alpha[i] = codeOf<Sample>(coverage[i] * k_.maxCode, k_.maxCode);
}

// The templates are defined in this source file, so the sample types other files may link against
// are instantiated here; a new type needs its own lines.
template void FloatYCbCrEncoder::encodeLuma(const RgbPlanes&, int, std::uint8_t*) const;
template void FloatYCbCrEncoder::encodeLuma(const RgbPlanes&, int, std::uint16_t*) const;
template void FloatYCbCrEncoder::encodeChroma(const RgbPlanes&, int, bool, int, std::uint8_t*, std::uint8_t*) const;
template void FloatYCbCrEncoder::encodeChroma(const RgbPlanes&, int, bool, int, std::uint16_t*, std::uint16_t*) const;
template void FloatYCbCrEncoder::encodeAlpha(const float*, int, std::uint8_t*) const;
template void FloatYCbCrEncoder::encodeAlpha(const float*, int, std::uint16_t*) const;

}  // namespace Platform::Imaging::Internal
