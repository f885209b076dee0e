#pragma once
// Planar Y'CbCr pictures, as video decoders give them and encoders take them, so that a render can read and
// write them directly instead of going through an RGB copy of the frame: 4:2:0, 4:2:2 and 4:4:4 of 8 to 16 bits,
// with or without alpha, are read, and of 8 or 10 bits written.
//
// The luma plane is full size; the two chroma planes are full size (4:4:4), half the width (4:2:2) or half the
// width and half the height (4:2:0, rounded up), each chroma sample standing for the luma samples of its block.
// Rows are stored from the top down.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Platform/Imaging/ColorSpace.h"
#include "Platform/Imaging/Geometry.h"
#include "Platform/Imaging/Image.h"

namespace Platform::Imaging {

/// How Y'CbCr numbers relate to R'G'B': the luma weights of red and blue, and the code range (limited:
/// luma 16–235, chroma 16–240; full: 0–255).
struct YCbCrEncoding {
    double redWeight = 0.2126;
    double blueWeight = 0.0722;
    bool fullRange = false;

    static constexpr YCbCrEncoding bt709(bool full = false) { return {0.2126, 0.0722, full}; }
    static constexpr YCbCrEncoding bt601(bool full = false) { return {0.299, 0.114, full}; }
    static constexpr YCbCrEncoding bt2020(bool full = false) { return {0.2627, 0.0593, full}; }
};

/// Read-only 4:2:0 planes owned elsewhere: Y', Cb, Cr.
struct YCbCr420View {
    const std::uint8_t* planes[3] = {};
    std::ptrdiff_t bytesPerRow[3] = {};
    int width = 0;
    int height = 0;
};

/// Writable 4:2:0 planes owned elsewhere.
struct MutableYCbCr420View {
    std::uint8_t* planes[3] = {};
    std::ptrdiff_t bytesPerRow[3] = {};
    int width = 0;
    int height = 0;
};

/// Read-only planes of any layout decoders give: chroma at full or half width and height; 8-bit samples in bytes,
/// deeper ones in the low bits of 16-bit words in the machine's byte order. An alpha plane, when there is one, has
/// the luma's shape and depth and holds the coverage over the full range of codes (0 transparent, the largest code
/// opaque); the colour planes then hold straight colour, as files store it.
struct YCbCrPlanesView {
    const std::uint8_t* planes[3] = {};
    std::ptrdiff_t bytesPerRow[3] = {};
    int width = 0;
    int height = 0;
    bool halfWidthChroma = true;          ///< 4:2:0 and 4:2:2; false for 4:4:4
    bool halfHeightChroma = true;         ///< 4:2:0
    int bitDepth = 8;                     ///< 8 to 16
    const std::uint8_t* alpha = nullptr;  ///< none: opaque
    std::ptrdiff_t alphaBytesPerRow = 0;
};

/// Writable planes in one of the layouts encoders take: chroma at full or half width and, for 4:2:0, half height;
/// 8-bit samples in bytes, or 10-bit samples in the low bits of 16-bit words in the machine's byte order. 4:4:4 may
/// have an alpha plane too, the luma's shape and depth: the picture's coverage over the full range of codes
/// (0 transparent, the largest code opaque), the colour planes then holding straight colour, not the picture over
/// black.
struct MutableYCbCrView {
    std::uint8_t* planes[3] = {};
    std::ptrdiff_t bytesPerRow[3] = {};
    int width = 0;
    int height = 0;
    bool halfHeightChroma = true;   ///< 4:2:0; false for 4:2:2 and 4:4:4
    int bitDepth = 8;               ///< 8 or 10
    bool halfWidthChroma = true;    ///< false for 4:4:4
    std::uint8_t* alpha = nullptr;  ///< none: the colour planes hold the picture over black
    std::ptrdiff_t alphaBytesPerRow = 0;
};

/// A picture read from `planes` without copying them; `owner` keeps them alive for as long as the image (or a
/// render of it) needs them. Its R'G'B' numbers are in `space`; its extent is (0, 0, width, height), the top
/// row at y = height − 1.
Image imageFromYCbCr420(const YCbCr420View& planes, const YCbCrEncoding& encoding, ColorSpace space,
                        std::shared_ptr<const void> owner);
/// The same for planes of any layout and depth. 8-bit 4:2:0 without alpha reads as above; the others go from their
/// codes to the working values in floats, never through 8-bit R'G'B', so a 10-bit picture keeps its 10-bit steps. An
/// alpha plane is read at its own depth too: each straight colour is taken to linear light, then multiplied by its
/// alpha, once, giving the premultiplied working values.
Image imageFromYCbCr(const YCbCrPlanesView& planes, const YCbCrEncoding& encoding, ColorSpace space,
                     std::shared_ptr<const void> owner);

/// Copies the codes of `source` into `destination` of the same size (std::invalid_argument otherwise), another
/// layout or depth of the same matrix and range, rows in parallel: luma rescaled to the destination's depth and
/// rounded; each chroma sample the mean of the source's chroma over the pixels it stands for (a repeat where the
/// destination's chroma is finer); an alpha plane the source's alpha rescaled over the full range of codes and
/// rounded, or opaque when the source has none. No R'G'B' step: the same layout and depth gives the same codes.
void convertYCbCrLayout(const YCbCrPlanesView& source, const MutableYCbCrView& destination);

/// Draws the pixels of `bounds` into `destination`, whose size must equal the size of `bounds`
/// (std::invalid_argument otherwise), rows in parallel: each pair of rows is rendered, converted to `space` and
/// encoded with `encoding` in one pass, from the working values to the codes in floats, rounded once; chroma is the
/// mean of each 2 × 2 block.
void renderYCbCr420(const Image& image, const MutableYCbCr420View& destination, const PixelRect& bounds,
                    ColorSpace space, const YCbCrEncoding& encoding);

/// The same into 4:2:0, 4:2:2 or 4:4:4 planes of 8 or 10 bits (std::invalid_argument for another depth, or for an
/// alpha plane beside subsampled chroma). 4:2:2 chroma is the mean of each pair of pixels in a row; 10-bit codes are
/// the 8-bit equations scaled by 4 (limited range) or to 0–1023 (full range), each rounded from the working values at
/// its own depth. With an alpha plane, each pixel's colour is its straight (unpremultiplied) colour, black where
/// nothing covers it, and its alpha code the coverage rounded once.
void renderYCbCr(const Image& image, const MutableYCbCrView& destination, const PixelRect& bounds, ColorSpace space,
                 const YCbCrEncoding& encoding);

}  // namespace Platform::Imaging
