#pragma once
// Internal to Platform/Media: picture conversion through libswscale (pixel format, size, Y'CbCr matrix
// and range). Keeps its scaling context between calls of the same shape.

#include "Platform/Media/ColorDescription.h"
#include "Platform/Media/Internal/FFmpegHandles.h"
#include "Platform/Media/VideoFrame.h"

namespace Platform::Media::Internal {

/// A picture to convert, in FFmpeg's terms.
struct PictureView {
    const std::uint8_t* data[4] = {};
    int stride[4] = {};
    AVPixelFormat format = AV_PIX_FMT_NONE;
    int width = 0;
    int height = 0;
    ColorDescription color;
};

PictureView viewOf(const AVFrame& frame);
PictureView viewOf(const VideoFrame& frame);

class Scaler {
public:
    /// `flags`: libswscale's resampling. Bicubic by default, the ffmpeg command line's own choice: pictures
    /// match what it extracts, and 4:4:4 conversions stay within one code value of the exact equations.
    /// (Interpolated chroma would differ from it visibly at sharp colour edges of 4:2:0 pictures.)
    explicit Scaler(int flags = SWS_BICUBIC) : flags_(flags) {}

    /// `source` converted into a new frame of `format` and size. The source's matrix and range are
    /// honoured (untagged pictures: see `effectiveMatrix`, limited range for Y'CbCr, full for RGB). RGB
    /// results are full range; a Y'CbCr result uses `targetColor`'s matrix and range (untagged: as for
    /// the source). Primaries and transfer carry over from the source.
    VideoFrame convert(const PictureView& source, PixelFormat format, int width, int height,
                       const ColorDescription& targetColor = {});

private:
    ScaleContextHandle context_;
    int flags_;
};

}  // namespace Platform::Media::Internal
