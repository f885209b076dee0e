#pragma once
// AudioSource: something the audio output pulls sound from — a player's audio, the mixer graph, a
// preview tone. The output calls `render` on its render thread once per device buffer, for as long as
// the source is added to it.

#include <cstdint>
#include <span>

#include "Platform/Audio/AudioFormat.h"

namespace Platform::Audio {

class AudioSource {
public:
    virtual ~AudioSource() = default;

    /// Fills `destination` with the next `destination.size() / format.channelCount` frames, interleaved,
    /// in the output's format. `firstFrame` is where the block starts on the output's clock (see
    /// AudioClock): the frame count at which its first frame goes to the device. The buffer arrives
    /// zeroed, so a source with nothing to play may return without writing. Runs on the render thread:
    /// must not block, lock for long or allocate.
    virtual void render(std::span<float> destination, const AudioFormat& format, std::int64_t firstFrame) noexcept = 0;
};

}  // namespace Platform::Audio
