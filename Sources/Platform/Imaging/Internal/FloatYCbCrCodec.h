#pragma once
// Y'CbCr codes of any depth to working values and back in floats, rounded once: the step between a video plane
// and the render that never passes through 8-bit R'G'B'. Decoding clamps R'G'B' to 0–1 and repeats each chroma
// sample over the pixels it stands for; encoding writes the picture over black (or straight colour beside an alpha
// plane), R'G'B' clamped to 0–1, chroma from the mean R'G'B' of each block.

#include <cstdint>

#include "Platform/Imaging/ColorSpace.h"
#include "Platform/Imaging/Internal/ImageNode.h"
#include "Platform/Imaging/Internal/WideYCbCrKernels.h"
#include "Platform/Imaging/YCbCr.h"

namespace Platform::Imaging::Internal {

class FloatYCbCrDecoder {
public:
    FloatYCbCrDecoder(const YCbCrEncoding& encoding, int bitDepth, ColorSpace space);

    /// Pixels x … x + width − 1 (width ≤ SpanScratch::maxSpanWidth) of one picture row to opaque working RGBA.
    /// `luma`, `cb` and `cr` point at the row's first sample (bytes for 8 bits, 16-bit words otherwise); chroma has
    /// one sample per pixel, or per pair of pixels when `halfWidthChroma`.
    void decodeRow(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr, bool halfWidthChroma,
                   int x, int width, float* rgba) const;
    /// Premultiplies `width` pixels that `decodeRow` gave (straight colour, already in linear light) by alpha codes
    /// x … x + width − 1 of the row at `alpha`, of the decoder's depth over the full range of codes, and sets their
    /// alpha: the one place where a straight picture becomes premultiplied.
    void weighByAlpha(const std::uint8_t* alpha, int x, int width, float* rgba) const;

private:
    YCbCrToRgbTerms k_{};
    int bitDepth_;
    ColorSpace space_;
};

/// Encoded R'G'B' of up to SpanScratch::maxSpanWidth pixels, one plane per component.
struct RgbPlanes {
    alignas(64) float red[SpanScratch::maxSpanWidth];
    alignas(64) float green[SpanScratch::maxSpanWidth];
    alignas(64) float blue[SpanScratch::maxSpanWidth];

    /// Adds `other` over the first `width` pixels (two rows of a 4:2:0 block).
    void add(const RgbPlanes& other, int width);
};

class FloatYCbCrEncoder {
public:
    /// Codes of `bitDepth` bits (8 to 16) in `space`.
    FloatYCbCrEncoder(const YCbCrEncoding& encoding, int bitDepth, ColorSpace space);

    /// Encoded R'G'B' of `width` premultiplied working pixels: the picture over black, or, with `coverage`, the
    /// straight colour (black where nothing covers a pixel) and each pixel's alpha, clamped to 0–1, there.
    void toPlanes(const float* rgba, int width, RgbPlanes& planes, float* coverage = nullptr) const;
    /// The same from a planar span (see Evaluator::renderPlanes).
    void toPlanesFromPlanarSpan(const float* span, int width, RgbPlanes& planes, float* coverage = nullptr) const;
    /// Luma codes of `width` pixels.
    template <typename Sample>
    void encodeLuma(const RgbPlanes& planes, int width, Sample* luma) const;
    /// Chroma codes of `width` pixels of planes that sum `rows` rows: one sample per pixel, or per pair of pixels
    /// (`pairs`; an odd last column stands alone).
    template <typename Sample>
    void encodeChroma(const RgbPlanes& planes, int width, bool pairs, int rows, Sample* cb, Sample* cr) const;
    /// Alpha codes of `width` coverages (0–1) over every code of the depth, whatever the colour's range.
    template <typename Sample>
    void encodeAlpha(const float* coverage, int width, Sample* alpha) const;

private:
    // `planeStride` 0 reads RGBA pixels, otherwise four planes that many floats apart.
    void toPlanesOf(const float* pixels, int planeStride, int width, RgbPlanes& planes, float* coverage) const;

    RgbToYCbCrTerms k_{};
    ColorSpace space_;
};

}  // namespace Platform::Imaging::Internal
