#pragma once
// Internal to Platform/Media: the frame start times a probe judges a video stream's cadence by (FrameCadence.h),
// gathered cheaply: from the container's index when it lists every frame (QuickTime and MP4 keep a table of every
// sample, read when the file opens), else from the stream's first packets.

#include "Platform/Media/FrameCadence.h"
#include "Platform/Media/Internal/FFmpegHandles.h"

namespace Platform::Media::Internal {

/// The times of the stream's frames; moves the reading position when it has to read packets. Empty when the
/// container has no timestamps or the start cannot be reached.
FrameTimestamps frameTimestampSample(AVFormatContext& container, AVStream& stream);

}  // namespace Platform::Media::Internal
