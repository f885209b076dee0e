/*
 * Keeps the samples in one zero-filled block sized once by the constructor; changing the frame
 * length later only alters how much of each channel's row the spans show, never the storage.
 */
#include "PluginKit/AudioPCMBuffer.h"

#include <algorithm>
#include <stdexcept>

namespace PluginKit {

AudioPCMBuffer::AudioPCMBuffer(double sampleRate, int channelCount, std::size_t frameCapacity)
    : sampleRate_(sampleRate),
      channelCount_(std::max(channelCount, 0)),
      frameCapacity_(frameCapacity),
      frameLength_(frameCapacity),
      samples_(static_cast<std::size_t>(channelCount_) * frameCapacity, 0.0f) {}

void AudioPCMBuffer::setFrameLength(std::size_t frames) { frameLength_ = std::min(frames, frameCapacity_); }

std::span<float> AudioPCMBuffer::channel(int index) {
    if (index < 0 || index >= channelCount_) throw std::out_of_range("AudioPCMBuffer: no such channel");
    // Rows are spaced by capacity, not by frame length: with capacity 512 and length 100, channel
    // 1 starts at sample 512 and its span holds 100.
    return {samples_.data() + static_cast<std::size_t>(index) * frameCapacity_, frameLength_};
}

std::span<const float> AudioPCMBuffer::channel(int index) const {
    return const_cast<AudioPCMBuffer*>(this)->channel(index);
}

}  // namespace PluginKit
