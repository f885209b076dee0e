#pragma once
// Internal to Platform/Media: translations between FFmpeg's pixel formats and colour tags and ours.

#include <optional>

#include "Platform/Media/ColorDescription.h"
#include "Platform/Media/Internal/FFmpegHandles.h"
#include "Platform/Media/PixelFormat.h"

namespace Platform::Media::Internal {

/// Our layout for an FFmpeg pixel format; the full-range "J" formats map to their plain twins (the range
/// travels in the colour description). Nothing when we have no such layout.
std::optional<PixelFormat> pixelFormatFromFFmpeg(AVPixelFormat format);
/// The layout a decoder delivers pictures of `format` in when its caller names none: our own where we have one; RGBA
/// of 16-bit words for other RGB deeper than 8 bits (48- and 64-bit RGB, planar GBR of 9 to 16 bits, with or without
/// alpha), so their depth reaches the compositor; 8-bit RGBA for the rest. Alpha stays straight.
PixelFormat decodedPixelFormat(AVPixelFormat format);
AVPixelFormat ffmpegPixelFormat(PixelFormat format);
/// The plain twin of a deprecated full-range "J" format (yuvj420p gives yuv420p); others unchanged.
AVPixelFormat withoutFullRangeAlias(AVPixelFormat format);

/// The colour description of a picture with these tags; "J" formats say full range.
ColorDescription colorDescription(AVColorSpace space, AVColorRange range, AVColorPrimaries primaries,
                                  AVColorTransferCharacteristic transfer, AVPixelFormat format);

/// libswscale's coefficient table id (SWS_CS_…) for a matrix.
int scaleColorspace(YCbCrMatrix matrix);

AVColorSpace ffmpegColorSpace(YCbCrMatrix matrix);
AVColorPrimaries ffmpegPrimaries(ColorPrimaries primaries);
AVColorTransferCharacteristic ffmpegTransfer(TransferFunction transfer);

}  // namespace Platform::Media::Internal
