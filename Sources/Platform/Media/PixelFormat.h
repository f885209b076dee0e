#pragma once
// The pixel layouts the media layer hands out and takes in. Planar Y'CbCr formats store luma, then Cb,
// then Cr (then alpha, for the `yuva` formats); 10-, 12- and 16-bit formats keep each sample in the low bits of a
// little-endian 16-bit word. The RGB formats are interleaved, with alpha (straight or premultiplied, as the frame says:
// see VideoFrame): 8 bits per channel, or 16 in `rgba64`, where deep RGB sources (16-bit PNG, planar GBR of 10 to 16
// bits) are decoded to; `rgbaHalf` holds four IEEE half floats per pixel, as HDR compositors hand out frames (written,
// never decoded). An alpha plane beside Y'CbCr always goes with straight colour.

#include <string_view>

namespace Platform::Media {

enum class PixelFormat {
    yuv420p,     ///< 8-bit 4:2:0 planar
    yuv422p,     ///< 8-bit 4:2:2 planar
    yuv444p,     ///< 8-bit 4:4:4 planar
    yuv420p10,   ///< 10-bit 4:2:0 planar
    yuv422p10,   ///< 10-bit 4:2:2 planar
    yuv444p10,   ///< 10-bit 4:4:4 planar
    yuv444p12,   ///< 12-bit 4:4:4 planar (ProRes 4444 decodes to it)
    yuva444p10,  ///< 10-bit 4:4:4 planar and a full-size alpha plane: straight (not premultiplied) colour, alpha
                 ///< 0 (transparent) … 1023 (opaque); ProRes 4444 encodes it, FFV1 may decode to it
    yuva444p12,  ///< 12-bit 4:4:4 planar and a full-size alpha plane, alpha 0 … 4095 (ProRes 4444 with alpha decodes
                 ///< to it)
    yuva444p16,  ///< 16-bit 4:4:4 planar and a full-size alpha plane, alpha 0 … 65535 (FFV1 may decode to it)
    yuva420p,    ///< 8-bit 4:2:0 planar and a full-size alpha plane, alpha 0 … 255 (VP8 and VP9 with alpha decode
                 ///< to it)
    nv12,        ///< 8-bit 4:2:0, luma plane then interleaved CbCr
    rgba8,       ///< R, G, B, A bytes
    bgra8,       ///< B, G, R, A bytes
    rgba64,      ///< R, G, B, A little-endian 16-bit words, 0 … 65535 (8 bytes a pixel)
    rgbaHalf,    ///< R, G, B, A half floats (8 bytes a pixel), values in the frame's colour description
};

/// Number of planes: 3 for planar Y'CbCr (4 with alpha), 2 for nv12, 1 for the RGB formats.
int planeCount(PixelFormat format);
bool isRgb(PixelFormat format);
/// Bits of each stored sample: 8, 10, 12 or 16.
int bitsPerComponent(PixelFormat format);
/// Three planes: Y', Cb, Cr; a fourth, alpha, when `hasAlphaPlane`.
bool isPlanarYCbCr(PixelFormat format);
/// Planar Y'CbCr with a fourth plane of alpha samples at the luma's size and depth.
bool hasAlphaPlane(PixelFormat format);
/// Planar Y'CbCr whose chroma planes are half the luma's width (4:2:0, 4:2:2, nv12) or height (4:2:0, nv12).
bool hasHalfWidthChroma(PixelFormat format);
bool hasHalfHeightChroma(PixelFormat format);
/// "yuv420p", "rgba8"…, for messages.
std::string_view pixelFormatName(PixelFormat format);

}  // namespace Platform::Media
