#pragma once
// AudioFormat: the PCM layout the output device runs at — samples per second and channels, with
// 32-bit float samples interleaved frame by frame. Every source fed to an output renders in it.

#include <cstddef>

namespace Platform::Audio {

struct AudioFormat {
    int sampleRate = 48000;
    int channelCount = 2;

    /// Interleaved float values that `frames` frames take.
    constexpr std::size_t sampleCount(std::size_t frames) const {
        return frames * static_cast<std::size_t>(channelCount);
    }
    constexpr bool isValid() const { return sampleRate > 0 && channelCount > 0; }

    friend constexpr bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

}  // namespace Platform::Audio
