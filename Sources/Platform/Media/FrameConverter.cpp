#include "Platform/Media/FrameConverter.h"

#include "Platform/Media/Internal/HalfFloatPicture.h"
#include "Platform/Media/Internal/Scaler.h"

namespace Platform::Media {

FrameConverter::FrameConverter(Resampling resampling)
    : scaler_(std::make_unique<Internal::Scaler>(resampling == Resampling::bilinear ? SWS_BILINEAR : SWS_BICUBIC)),
      halfFloats_(std::make_unique<Internal::HalfFloatPicture>()) {}
FrameConverter::~FrameConverter() = default;

VideoFrame FrameConverter::convert(const VideoFrame& source, PixelFormat format, int width, int height,
                                   const ColorDescription& targetColor) {
    if (source.isEmpty()) throw MediaError(MediaError::Kind::invalidArgument, "Cannot convert an empty frame");
    // libswscale has no half-float layout: such a frame goes in widened to 16-bit RGBA.
    const Internal::PictureView view =
        source.format() == PixelFormat::rgbaHalf ? halfFloats_->widen(source) : Internal::viewOf(source);
    VideoFrame result = scaler_->convert(view, format, width, height, targetColor);
    result.time = source.time;
    result.duration = source.duration;
    // The picture keeps its shape: resampled to another size, its pixels change shape to match.
    result.pixelAspect = source.pixelAspect * (static_cast<double>(source.width()) * height) /
                         (static_cast<double>(width) * source.height());
    return result;
}

}  // namespace Platform::Media
