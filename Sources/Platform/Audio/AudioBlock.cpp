/*
 * Stores planar samples in one vector, reached through a table of channel pointers that blocks
 * borrow, and copies between planar and interleaved order. The table points into the buffer's own
 * samples, so allocating or copying a buffer has to recompute it. A block taken earlier may dangle
 * once its buffer is assigned to or destroyed.
 */
#include "Platform/Audio/AudioBlock.h"

#include <algorithm>

namespace Platform::Audio {

void AudioBlock::clear() {
    // Touches only the block's frames; the rest of a larger buffer keeps its samples.
    for (int c = 0; c < channelCount_; ++c) std::fill_n(channels_[c], frameCount_, 0.0f);
}

AudioBuffer::AudioBuffer(int channelCount, std::size_t capacityFrames)
    : capacityFrames_(capacityFrames),
      samples_(static_cast<std::size_t>(std::max(channelCount, 0)) * capacityFrames, 0.0f),
      pointers_(static_cast<std::size_t>(std::max(channelCount, 0))) {
    pointChannels();
}

AudioBuffer::AudioBuffer(const AudioBuffer& other)
    : capacityFrames_(other.capacityFrames_), samples_(other.samples_), pointers_(other.pointers_.size()) {
    // Copied pointers would lead into `other`'s samples, so only their number is taken over.
    pointChannels();
}

AudioBuffer& AudioBuffer::operator=(const AudioBuffer& other) {
    if (this != &other) {
        capacityFrames_ = other.capacityFrames_;
        samples_ = other.samples_;
        pointers_.resize(other.pointers_.size());
        pointChannels();
    }
    return *this;
}

void AudioBuffer::pointChannels() {
    // With 2 channels of 512 frames, the pointers land at samples 0 and 512.
    for (std::size_t c = 0; c < pointers_.size(); ++c) pointers_[c] = samples_.data() + c * capacityFrames_;
}

AudioBlock AudioBuffer::block(std::size_t frames) {
    return AudioBlock(pointers_.data(), channelCount(), std::min(frames, capacityFrames_));
}

void deinterleave(std::span<const float> interleaved, AudioBlock& block) {
    const auto channels = static_cast<std::size_t>(block.channelCount());
    for (std::size_t c = 0; c < channels; ++c) {
        float* out = block.channelPointers()[c];
        // In stereo, frame 3 of channel 1 comes from index 3 * 2 + 1 = 7.
        for (std::size_t f = 0; f < block.frameCount(); ++f) out[f] = interleaved[f * channels + c];
    }
}

void interleave(const AudioBlock& block, std::span<float> interleaved) {
    const auto channels = static_cast<std::size_t>(block.channelCount());
    for (std::size_t c = 0; c < channels; ++c) {
        const float* in = block.channelPointers()[c];
        for (std::size_t f = 0; f < block.frameCount(); ++f) interleaved[f * channels + c] = in[f];
    }
}

}  // namespace Platform::Audio
