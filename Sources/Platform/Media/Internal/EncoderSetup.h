#pragma once
// Internal to Platform/Media: opening FFmpeg encoders for a writer's video and audio encodings.

#include "Platform/Media/Internal/FFmpegHandles.h"
#include "Platform/Media/PixelFormat.h"
#include "Platform/Media/WriterSettings.h"

namespace Platform::Media::Internal {

/// The layout the encoder takes frames in (from the codec and profile). Throws MediaError(invalidArgument)
/// for a profile the codec does not have.
PixelFormat encoderPixelFormat(const VideoEncoding& encoding);

/// An opened video encoder. Throws MediaError (invalidArgument, encodingFailed).
CodecContextHandle openVideoEncoder(const VideoEncoding& encoding, bool globalHeader);
/// An opened audio encoder. Throws MediaError (invalidArgument, encodingFailed).
CodecContextHandle openAudioEncoder(const AudioEncoding& encoding, bool globalHeader);

}  // namespace Platform::Media::Internal
