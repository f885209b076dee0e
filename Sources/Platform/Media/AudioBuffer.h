#pragma once
// AudioBuffer: a run of audio as 32-bit float PCM, channels interleaved (frame by frame), with its
// sample rate and the media time of its first frame.

#include <cstdint>
#include <vector>

#include "Platform/Core/MediaTime.h"

namespace Platform::Media {

struct AudioBuffer {
    int sampleRate = 0;
    int channelCount = 0;
    Core::MediaTime time;        ///< of the first frame; invalid when not known
    std::vector<float> samples;  ///< frameCount() × channelCount values

    std::int64_t frameCount() const {
        return channelCount > 0 ? static_cast<std::int64_t>(samples.size()) / channelCount : 0;
    }
};

}  // namespace Platform::Media
