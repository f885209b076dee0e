#pragma once
// Internal to Platform/Media: what a player needs of an item before it can play it: the video source,
// the duration, and the audio to render. A plain asset's audio becomes a one-track composition (id 1)
// covering its first audio track, so assets and compositions share one audio path. Opens files: run on a
// worker.

#include <memory>
#include <string>

#include "Platform/Media/AudioMix.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/Internal/PlaybackVideoSource.h"
#include "Platform/Media/PlayerItem.h"

namespace Platform::Media::Internal {

struct LoadedItem {
    bool succeeded = false;
    std::string errorMessage;
    Core::MediaTime duration;
    std::unique_ptr<PlaybackVideoSource> video;  ///< null without video
    std::shared_ptr<const Composition> audio;    ///< null without audio
    std::shared_ptr<const AudioMix> audioMix;
};

/// Never throws: a failure is described in the result.
LoadedItem loadPlayerItem(const PlayerItem& item, const VideoSourceOptions& options);

}  // namespace Platform::Media::Internal
