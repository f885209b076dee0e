#pragma once
// AudioBlock: a view of planar float audio — one contiguous run of samples per channel, all of the same
// length. Nodes and effect units of the audio graph work on blocks; the block does not own its samples.
//
// AudioBuffer: owned planar storage for a fixed channel count and capacity, from which blocks of any
// length up to that capacity are taken without allocating.

#include <cstddef>
#include <span>
#include <vector>

namespace Platform::Audio {

class AudioBlock {
public:
    AudioBlock() = default;
    /// `channels` points at `channelCount` pointers, each to at least `frameCount` samples; it must
    /// outlive the block.
    AudioBlock(float* const* channels, int channelCount, std::size_t frameCount)
        : channels_(channels), channelCount_(channelCount), frameCount_(frameCount) {}

    int channelCount() const { return channelCount_; }
    std::size_t frameCount() const { return frameCount_; }
    bool empty() const { return channelCount_ == 0 || frameCount_ == 0; }

    std::span<float> channel(int index) { return {channels_[index], frameCount_}; }
    std::span<const float> channel(int index) const { return {channels_[index], frameCount_}; }
    float* const* channelPointers() const { return channels_; }

    /// Sets every sample to zero.
    void clear();

private:
    float* const* channels_ = nullptr;
    int channelCount_ = 0;
    std::size_t frameCount_ = 0;
};

class AudioBuffer {
public:
    AudioBuffer() = default;
    /// Zeroed storage for `channelCount` channels of `capacityFrames` frames.
    AudioBuffer(int channelCount, std::size_t capacityFrames);
    AudioBuffer(const AudioBuffer& other);
    AudioBuffer& operator=(const AudioBuffer& other);
    AudioBuffer(AudioBuffer&&) noexcept = default;
    AudioBuffer& operator=(AudioBuffer&&) noexcept = default;

    int channelCount() const { return static_cast<int>(pointers_.size()); }
    std::size_t capacityFrames() const { return capacityFrames_; }

    /// The first `frames` frames (at most the capacity) of every channel.
    AudioBlock block(std::size_t frames);
    /// The whole capacity.
    AudioBlock block() { return block(capacityFrames_); }

private:
    void pointChannels();

    std::size_t capacityFrames_ = 0;
    std::vector<float> samples_;  // channel after channel
    std::vector<float*> pointers_;
};

/// Interleaved <-> planar copies (whole frames: `interleaved.size()` must be the block's frame count
/// times its channel count).
void deinterleave(std::span<const float> interleaved, AudioBlock& block);
void interleave(const AudioBlock& block, std::span<float> interleaved);

}  // namespace Platform::Audio
