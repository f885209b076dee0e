#pragma once
// The per-pixel loops of the 8-bit Y'CbCr decoder in SIMD (Highway, the widest instruction set the processor has,
// chosen at run time). Fixed point with 16 fraction bits; results saturate to 0–255.

#include <cstdint>

namespace Platform::Imaging::Internal {

struct YCbCrDecodeCoefficients {
    std::int32_t luma, lumaZero;                                   // R'G'B' = luma × (Y' − lumaZero) + chroma terms
    std::int32_t redFromCr, greenFromCr, greenFromCb, blueFromCb;  // × (C − 128)
};

/// `width` pixels to R'G'B'A bytes; `cb` and `cr` hold one sample per pixel (already upsampled).
void decodeYCbCrPixels(const YCbCrDecodeCoefficients& k, const std::uint8_t* luma, const std::uint8_t* cb,
                       const std::uint8_t* cr, int width, std::uint8_t* rgba);
/// The leading pixels of `width`, as many as whole vectors take, to opaque linear RGBA floats of the sRGB curve:
/// the R'G'B' codes of decodeYCbCrPixels, each through the curve computed (relative error below 5·10⁻⁷ against the
/// exact curve) — read from a table the curve's vector function filled for the 256 codes, so the values are that
/// function's bit for bit. Returns the number of pixels written; the rest are the caller's.
int decodeYCbCrToLinearSrgb(const YCbCrDecodeCoefficients& k, const std::uint8_t* luma, const std::uint8_t* cb,
                            const std::uint8_t* cr, int width, float* rgba);

/// A layer's opacity taken while its pixels are decoded, optionally after a colour-only affine step: each row k of
/// `affineRows` (m_k0, m_k1, m_k2, bias_k) gives c_k = m_k0·r + (m_k1·g + (m_k2·b + bias_k)) in multiply-adds, then
/// colour c becomes (c + 0)·opacity and alpha opacity — what the point program gives opaque pixels with finite values.
/// With `affineAlone`, the colour step is all: c_k = ((m_k0·r + m_k1·g) + m_k2·b) + bias_k in separate multiplies and
/// additions, alpha 1 — what the program's premultiplied loop gives opaque pixels, whatever the values.
struct DecodedLayerStep {
    const float* affineRows = nullptr;  // 12 floats, or none
    float opacity = 1;                  // > 0
    bool affineAlone = false;           // affineRows set, opacity unused
};
/// The same as above with `step` taken on the way; stops before the first vector whose affine step leaves a value that
/// is not finite (the caller runs the whole program there).
int decodeYCbCrToLinearSrgb(const YCbCrDecodeCoefficients& k, const std::uint8_t* luma, const std::uint8_t* cb,
                            const std::uint8_t* cr, int width, float* rgba, const DecodedLayerStep& step);
/// decodeYCbCrToLinearSrgb, without `step` when it is null, for 4:2:0 or 4:2:2 rows read as they are: `cb` and `cr`
/// hold one sample per two pixels, the first pixel the left one of its pair. Returns an even number of pixels.
int decodeYCbCrPairsToLinearSrgb(const YCbCrDecodeCoefficients& k, const std::uint8_t* luma, const std::uint8_t* cb,
                                 const std::uint8_t* cr, int width, float* rgba, const DecodedLayerStep* step);
/// decodeYCbCrPairsToLinearSrgb into four planes `planeStride` floats apart (red, green, blue, alpha) instead of RGBA.
int decodeYCbCrPairsToLinearSrgbPlanes(const YCbCrDecodeCoefficients& k, const std::uint8_t* luma,
                                       const std::uint8_t* cb, const std::uint8_t* cr, int width, float* planes,
                                       int planeStride, const DecodedLayerStep* step);
/// The same curve on `count` byte codes: out[i] = linear value of codes[i].
void linearOfSrgbBytes(const std::uint8_t* codes, int count, float* out);
/// The vector set these kernels dispatch to now, as the vector library names it ("AVX2").
const char* yCbCrKernelTarget();
/// out[i] = samples[i / 2] for i < count: chroma samples spread over the two columns each stands for.
void repeatEachSample(const std::uint8_t* samples, int count, std::uint8_t* out);

}  // namespace Platform::Imaging::Internal
