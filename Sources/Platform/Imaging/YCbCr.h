#pragma once
// 8-bit 4:2:0 Y'CbCr pictures, as video decoders give them and encoders take them, so that a render can
// read and write them directly instead of going through an RGB copy of the frame.
//
// The luma plane is full size; the two chroma planes are half the width and half the height (rounded up),
// each chroma sample standing for a 2 × 2 block of luma samples. Rows are stored from the top down.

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

/// A picture read from `planes` without copying them; `owner` keeps them alive for as long as the image (or a
/// render of it) needs them. Its R'G'B' numbers are in `space`; its extent is (0, 0, width, height), the top
/// row at y = height − 1.
Image imageFromYCbCr420(const YCbCr420View& planes, const YCbCrEncoding& encoding, ColorSpace space,
                        std::shared_ptr<const void> owner);

/// Draws the pixels of `bounds` into `destination`, whose size must equal the size of `bounds`
/// (std::invalid_argument otherwise), rows in parallel: each pair of rows is rendered, converted to `space` and
/// encoded with `encoding` in one pass; chroma is the mean of each 2 × 2 block.
void renderYCbCr420(const Image& image, const MutableYCbCr420View& destination, const PixelRect& bounds,
                    ColorSpace space, const YCbCrEncoding& encoding);

}  // namespace Platform::Imaging
