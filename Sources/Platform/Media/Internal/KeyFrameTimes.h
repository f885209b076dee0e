#pragma once
// Internal to Platform/Media: the presentation times of a video track's key frames, found by reading
// the file's packets without decoding them. Fast shuttle and reverse play decode from these frames, the
// only ones that come out of a seek without decoding their group of pictures.

#include <filesystem>
#include <stop_token>
#include <vector>

#include "Platform/Core/MediaTime.h"

namespace Platform::Media::Internal {

/// In ascending order. Throws MediaError as opening the file does. A stop request ends the scan early
/// with what was found so far.
std::vector<Core::MediaTime> scanKeyFrameTimes(const std::filesystem::path& path, int videoTrack,
                                               std::stop_token stop = {});

/// The latest of `keyFrames` at or before `time`; nothing when none is.
const Core::MediaTime* keyFrameAtOrBefore(const std::vector<Core::MediaTime>& keyFrames, const Core::MediaTime& time);

}  // namespace Platform::Media::Internal
