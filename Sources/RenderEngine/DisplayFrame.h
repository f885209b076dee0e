#pragma once
// DisplayFrame: the picture a screen shows of a frame — 8-bit BGRA in sRGB at the size it is drawn. The
// display path is 8-bit SDR whatever the frame holds, so a frame that cannot be shown as it is gets
// mapped: Y'CbCr and 8-bit RGB frames convert (with their matrix and range) and scale in one pass;
// half-float frames (the compositor's HDR output) are decoded from their transfer function (PQ, HLG or
// linear light), tone-mapped where they are brighter than SDR white, taken from BT.2020 to BT.709
// primaries and encoded as sRGB before they are scaled.

#include "Platform/Media/FrameConverter.h"
#include "Platform/Media/VideoFrame.h"

namespace RenderEngine {

/// The resampling of pictures drawn on screen: a frame shown is redrawn with the next one, so the cheaper
/// bilinear filter serves (exports and analysis keep the converter's bicubic default).
inline constexpr auto displayResampling = Platform::Media::FrameConverter::Resampling::bilinear;

/// `frame` as 8-bit BGRA of width × height (both at least 1). Throws MediaError for an impossible
/// conversion. `converter` serves one thread at a time.
Platform::Media::VideoFrame displayFrame(const Platform::Media::VideoFrame& frame, int width, int height,
                                         Platform::Media::FrameConverter& converter);

/// A half-float frame as 8-bit BGRA sRGB of its own size (the mapping described above).
Platform::Media::VideoFrame toneMappedFrame(const Platform::Media::VideoFrame& halfFloatFrame);

}  // namespace RenderEngine
