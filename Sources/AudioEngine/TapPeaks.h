#pragma once
// The reading of the mixer's metering tap: the linear peak amplitude (largest absolute sample, 1.0 = full
// scale) of channels 0 and 1 of one block. A mono block reports its one channel on both sides; channels
// beyond the second are ignored; a block with no channels or no frames reads (0, 0).

#include "Platform/Audio/AudioBlock.h"

#include <optional>

namespace AudioEngine {

struct TapPeaks {
    float left = 0.0f;
    float right = 0.0f;
    friend bool operator==(const TapPeaks&, const TapPeaks&) = default;

    /// The peaks of `block`; nothing when it carries no sample data at all.
    static std::optional<TapPeaks> measure(const Platform::Audio::AudioBlock& block) noexcept;
};

}  // namespace AudioEngine
