#pragma once
// FrameConverter: changes a frame's pixel format and size through libswscale, honouring the source's
// Y'CbCr matrix and range (see VideoFrame's colour description). Keeps its conversion context between
// frames of the same shape; one converter serves one thread at a time.

#include <memory>

#include "Platform/Media/ColorDescription.h"
#include "Platform/Media/VideoFrame.h"

namespace Platform::Media {

namespace Internal {
class HalfFloatPicture;
class Scaler;
}  // namespace Internal

class FrameConverter {
public:
    /// How pixels are resampled when the size changes: bicubic (the default, for what is written or
    /// analysed) or bilinear (cheaper, for pictures redrawn on screen every frame).
    enum class Resampling { bicubic, bilinear };

    explicit FrameConverter(Resampling resampling = Resampling::bicubic);
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    /// A new frame of `format` at width × height (resampled as the converter was made) with the source's time and
    /// duration, and the pixel aspect ratio that keeps the source's shown shape. Untagged Y'CbCr sources are read as
    /// limited range with the matrix `effectiveMatrix` picks; RGB results are full range; a Y'CbCr result takes
    /// `targetColor`'s matrix and range (limited unless full is asked for). Throws MediaError(invalidArgument) for an
    /// impossible conversion.
    VideoFrame convert(const VideoFrame& source, PixelFormat format, int width, int height,
                       const ColorDescription& targetColor = {});

private:
    std::unique_ptr<Internal::Scaler> scaler_;
    std::unique_ptr<Internal::HalfFloatPicture> halfFloats_;
};

}  // namespace Platform::Media
