#pragma once
// Internal to Platform/Media: a composition's sound rendered offline for export, through the same track
// renderer the player uses (segments at their speeds, the audio mix's volume automation), every audio
// track summed. One mixdown serves one thread at a time.

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Media/AudioBuffer.h"
#include "Platform/Media/AudioMix.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/Internal/AudioTrackRenderer.h"

namespace Platform::Media::Internal {

class OfflineAudioMixdown {
public:
    OfflineAudioMixdown(const Composition& composition, std::shared_ptr<const AudioMix> mix, int sampleRate, int channelCount);

    bool hasTracks() const { return !tracks_.empty(); }
    /// Frames [first, first + count) counted from composition time zero.
    AudioBuffer render(std::int64_t first, int count);

private:
    int sampleRate_;
    int channelCount_;
    std::vector<std::unique_ptr<AudioTrackRenderer>> tracks_;
    std::vector<float> scratch_;
};

}  // namespace Platform::Media::Internal
