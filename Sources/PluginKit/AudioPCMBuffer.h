#pragma once
// AudioPCMBuffer: a block of 32-bit float audio handed between the host and audio processors — one
// contiguous row of samples per channel (not interleaved), a capacity fixed at creation and a frame
// length (the frames that hold audio, at most the capacity). Shared by reference: processors may
// return the buffer they were given.

#include <cstddef>
#include <span>
#include <vector>

namespace PluginKit {

class AudioPCMBuffer {
public:
    /// Silent buffer of `frameCapacity` frames per channel, with frame length equal to the capacity.
    AudioPCMBuffer(double sampleRate, int channelCount, std::size_t frameCapacity);

    double sampleRate() const { return sampleRate_; }
    int channelCount() const { return channelCount_; }
    std::size_t frameCapacity() const { return frameCapacity_; }
    std::size_t frameLength() const { return frameLength_; }
    /// Clamped to the capacity.
    void setFrameLength(std::size_t frames);

    /// The first `frameLength()` samples of one channel.
    std::span<float> channel(int index);
    std::span<const float> channel(int index) const;

private:
    double sampleRate_;
    int channelCount_;
    std::size_t frameCapacity_;
    std::size_t frameLength_;
    std::vector<float> samples_;  // channel after channel, each frameCapacity_ long
};

}  // namespace PluginKit
