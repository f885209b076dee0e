#pragma once
// MixerNode: sums any number of inputs, each scaled and panned by the mixing settings (volume, pan)
// of the node at the head of that input's chain (see AudioNode). Its own `outputVolume` scales the sum.
// A graph's main mixer is a MixerNode that the graph creates; other mixers may feed it as submixes.
//
// Pan: a balance on channels 0 and 1 — at pan p > 0 the left channel is scaled by cos(p·π/2) and the
// right is untouched (mirrored for p < 0), so pan 0 is unity, ±1 silences the other side completely.
// Channels beyond the second are not panned; a mono graph ignores pan. Gain changes ramp linearly over
// one block so a volume move does not click.

#include <atomic>
#include <cstddef>

#include "Platform/Audio/AudioNode.h"

namespace Platform::Audio {

class MixerNode final : public AudioNode {
public:
    MixerNode() = default;

    void setOutputVolume(float linearGain) { outputVolume_.store(linearGain, std::memory_order_relaxed); }
    float outputVolume() const { return outputVolume_.load(std::memory_order_relaxed); }

    void prepare(const AudioFormat&, std::size_t) override {}

private:
    friend class Internal::RenderPlan;

    std::atomic<float> outputVolume_{1.0f};
    float appliedOutputVolume_ = -1.0f;  // render thread; below 0 until first applied
};

}  // namespace Platform::Audio
