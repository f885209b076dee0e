#pragma once
// Internal to Platform/Media: describing FFmpeg streams as our track records, and finding the stream of
// the n-th video or audio track.

#include <cstdint>
#include <optional>

#include "Platform/Media/AssetInfo.h"
#include "Platform/Media/Internal/FFmpegHandles.h"

namespace Platform::Media::Internal {

/// A stream that counts as a track: video other than cover art, or audio with a sample rate and channels.
bool isTrack(const AVStream& stream);

VideoTrackInfo describeVideoTrack(const AVStream& stream, const Core::MediaTime& duration);
/// Sets the track's display matrix and rotation from a display matrix of FFmpeg's (nine 32-bit values).
void applyDisplayMatrix(VideoTrackInfo& track, const std::int32_t* matrix);
/// True when the container gives the stream no display matrix but its pictures may carry one (H.264 and HEVC
/// display orientation), which the first picture then tells.
bool picturesMayCarryRotation(const AVStream& stream);
/// True when `container` is read by one of FFmpeg's single-picture demuxers ("png_pipe", "image2"…).
bool isStillImageContainer(const AVFormatContext& container);
AudioTrackInfo describeAudioTrack(const AVStream& stream, const Core::MediaTime& duration);

/// The stream index of the `videoTrack`-th video track (from 0), or nothing.
std::optional<int> videoStreamIndex(const AVFormatContext& container, int videoTrack);
std::optional<int> audioStreamIndex(const AVFormatContext& container, int audioTrack);

}  // namespace Platform::Media::Internal
