#pragma once
// The per-pixel loops between Y'CbCr codes of any depth and floats, in SIMD (Highway, picked at run time). Each
// kernel does the leading pixels that whole vectors take and returns how many; the rest are the caller's, with the
// same equations one pixel at a time.

#include <cstdint>

namespace Platform::Imaging::Internal {

/// R'G'B' (0–1) from codes: R' = (Y' − lumaZero) × lumaGain + redFromCr × (Cr − chromaZero), and so on.
struct YCbCrToRgbTerms {
    float lumaZero, lumaGain, chromaZero;
    float redFromCr, greenFromCr, greenFromCb, blueFromCb;
};

/// Codes from R'G'B' (0–1): Y' = lumaZero + yR R' + yG G' + yB B', Cb = chromaZero + cbR R' + …, rounded to the
/// nearest code and clamped to 0 … maxCode.
struct RgbToYCbCrTerms {
    float yR, yG, yB, lumaZero;
    float cbR, cbG, cbB, crR, crG, crB, chromaZero;
    float maxCode;
};

/// Pixels of 16-bit codes (`cb` and `cr` one sample per pixel) to interleaved opaque RGBA floats: R'G'B' clamped to
/// 0–1, then, when `toLinearSrgb`, through the sRGB curve to linear values (relative error below 10⁻⁶).
int decodeYCbCrWords(const YCbCrToRgbTerms& k, const std::uint16_t* luma, const std::uint16_t* cb,
                     const std::uint16_t* cr, int width, bool toLinearSrgb, float* rgba);

/// Premultiplied working RGBA floats to planar sRGB-encoded R'G'B' (straight colour clamped to 0–1, encoded, times
/// the alpha clamped to 0–1: the picture over black). With `alpha`, the colour stays straight (black where the
/// alpha is 0) and the clamped alpha goes there.
int encodeSrgbPlanes(const float* rgba, int width, float* red, float* green, float* blue, float* alpha = nullptr);
/// The same from four planes `planeStride` floats apart (red, green, blue, alpha) instead of RGBA pixels.
int encodeSrgbPlanesFromPlanes(const float* planes, int planeStride, int width, float* red, float* green, float* blue,
                               float* alpha = nullptr);

/// red[i] += otherRed[i] and so on: two rows of planar R'G'B' summed for a 4:2:0 block.
int addPlanes(float* red, float* green, float* blue, const float* otherRed, const float* otherGreen,
              const float* otherBlue, int width);

/// Luma codes of planar R'G'B', as bytes or 16-bit words.
int encodeLumaCodes(const RgbToYCbCrTerms& k, const float* red, const float* green, const float* blue, int width,
                    std::uint8_t* luma);
int encodeLumaCodes(const RgbToYCbCrTerms& k, const float* red, const float* green, const float* blue, int width,
                    std::uint16_t* luma);

/// Chroma codes of the mean R'G'B' of each block: the pixel alone, or (`pairs`) it and its right neighbour, over
/// the rows `rows` R'G'B' planes are sums of (1 or 2). Returns pixels done (even when `pairs`).
int encodeChromaCodes(const RgbToYCbCrTerms& k, const float* red, const float* green, const float* blue, int width,
                      bool pairs, int rows, std::uint8_t* cb, std::uint8_t* cr);
int encodeChromaCodes(const RgbToYCbCrTerms& k, const float* red, const float* green, const float* blue, int width,
                      bool pairs, int rows, std::uint16_t* cb, std::uint16_t* cr);

}  // namespace Platform::Imaging::Internal
