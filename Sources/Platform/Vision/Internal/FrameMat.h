#pragma once
// OpenCV matrices over this layer's frames (no copy): only for the layer's .cpp files.

#include <opencv2/core.hpp>

#include "Platform/Vision/VisionFrame.h"

namespace Platform::Vision::Internal {

/// The frame's RGBA pixels as an 8-bit four-channel matrix; read only, though OpenCV's type does not say so.
inline cv::Mat wrapRgba(const FrameView& frame) {
    return cv::Mat(frame.height, frame.width, CV_8UC4, const_cast<std::uint8_t*>(frame.data),
                   std::size_t(frame.bytesPerRow));
}

}  // namespace Platform::Vision::Internal
