#pragma once
// Internal to Platform/Media: FFmpeg 5.1 cannot read half-float pictures, so an `rgbaHalf` frame is
// widened to 16-bit integer RGBA (values clamped to 0…1, as the frame's transfer function encodes
// them) before libswscale converts it. One object serves one thread at a time and reuses its buffer.

#include <cstdint>
#include <vector>

#include "Platform/Media/Internal/Scaler.h"
#include "Platform/Media/VideoFrame.h"

namespace Platform::Media::Internal {

class HalfFloatPicture {
public:
    /// A view of `frame` (format rgbaHalf) as 16-bit RGBA, valid until the next call.
    PictureView widen(const VideoFrame& frame);

private:
    std::vector<std::uint16_t> pixels_;
};

}  // namespace Platform::Media::Internal
