#pragma once
// Fixed-point conversion from 8-bit 4:2:0 Y'CbCr to 8-bit R'G'B'A rows (R, G, B, A byte order), or straight to
// working values of the sRGB curve: how decoded 8-bit video is read. Chroma is upsampled by repeating each sample
// over its 2 × 2 block. (Writing Y'CbCr goes from the working values in floats: FloatYCbCrCodec.)

#include <cstdint>

#include "Platform/Imaging/Internal/YCbCrKernels.h"
#include "Platform/Imaging/YCbCr.h"

namespace Platform::Imaging::Internal {

class YCbCrDecoder {
public:
    explicit YCbCrDecoder(const YCbCrEncoding& encoding);

    /// Pixels x … x + width − 1 of one picture row to opaque R'G'B'A bytes. `luma` and `cb`/`cr` point at
    /// the row's first sample (x = 0) in their planes.
    void decodeRow(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr, int x, int width,
                   std::uint8_t* rgba) const;
    /// The same pixels as opaque linear RGBA floats of the sRGB curve (the working values of those bytes read as
    /// sRGB), the curve computed in SIMD: relative error below 5·10⁻⁷ against the exact curve.
    void decodeRowToLinearSrgb(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr, int x,
                               int width, float* rgba) const;
    /// The same with a layer's opacity step taken on the way over the leading pixels whole vectors take; returns how
    /// many got it (the rest, decoded alone, are the caller's to finish).
    int decodeRowToLinearSrgb(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr, int x,
                              int width, float* rgba, const DecodedLayerStep& step) const;

    /// The leading pixels whole vectors take from an even x (none from an odd one) as four planes `planeStride`
    /// floats apart (red, green, blue, alpha), with `step`, when there is one, taken as above; returns how many.
    int decodeLeadingPixelsToLinearSrgbPlanes(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr,
                                              int x, int width, float* planes, int planeStride,
                                              const DecodedLayerStep* step) const;

private:
    int decodeRowToLinearSrgbWith(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr, int x,
                                  int width, float* rgba, const DecodedLayerStep* step) const;
    // Calls decodeSpan(start, count, luma, cb, cr) per span of the row, chroma already one sample per pixel.
    template <typename DecodeSpan>
    void forEachSpan(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr, int x, int width,
                     DecodeSpan&& decodeSpan) const;

    YCbCrDecodeCoefficients k_{};
};

}  // namespace Platform::Imaging::Internal
