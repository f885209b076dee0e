#pragma once
// The luma histogram of a decoded frame in any layout the media layer hands out: Y'CbCr frames are counted from
// their luma plane as they were decoded (LumaHistogram.h, computeLumaPlaneHistogram, with the frame's range;
// untagged counts as limited, as the media layer converts it), BGRA frames directly, other RGB frames after
// conversion to BGRA.

#include "AIFeatures/LumaHistogram.h"
#include "Platform/Media/FrameConverter.h"
#include "Platform/Media/VideoFrame.h"

namespace AIFeatures {

/// An empty frame gives the histogram of no pixels (256 zeros). `converter` serves the RGB layouts other than BGRA.
LumaHistogram frameLumaHistogram(const Platform::Media::VideoFrame& frame, Platform::Media::FrameConverter& converter);

}  // namespace AIFeatures
