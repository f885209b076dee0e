#pragma once
// Internal to Platform/Media: FFmpeg 5.1 cannot read half-float pictures, so an `rgbaHalf` frame is
// widened to 16-bit integer RGBA (values clamped to 0…1, as the frame's transfer function encodes
// them) before libswscale converts it. libswscale takes RGBA for straight colour, which is what a layout with an
// alpha plane holds; a premultiplied frame (what compositors render) is divided by its alpha on the way when its
// colour is to go beside its alpha, and kept as it is (the picture over black) when the alpha is dropped. One object
// serves one thread at a time and reuses its buffer.

#include <cstdint>
#include <vector>

#include "Platform/Media/Internal/Scaler.h"
#include "Platform/Media/VideoFrame.h"

namespace Platform::Media::Internal {

class HalfFloatPicture {
public:
    /// A view of `frame` (format rgbaHalf) as 16-bit RGBA, valid until the next call; with `straightColour`, the
    /// colour of a premultiplied frame divided by its alpha (black where the alpha is 0).
    PictureView widen(const VideoFrame& frame, bool straightColour = false);

private:
    std::vector<std::uint16_t> pixels_;
};

}  // namespace Platform::Media::Internal
