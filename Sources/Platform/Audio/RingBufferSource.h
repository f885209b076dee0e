#pragma once
// RingBufferSource: an AudioSource fed from another thread through a single-producer, single-consumer
// ring of interleaved frames. The producer `write`s what it has; the render thread reads what is there
// and plays silence for the rest (an underrun, counted). Neither side blocks or allocates after
// construction.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Platform/Audio/AudioSource.h"

namespace Platform::Audio {

class RingBufferSource final : public AudioSource {
public:
    /// A ring of `capacityFrames` frames of `channelCount` channels.
    RingBufferSource(int channelCount, std::size_t capacityFrames);

    int channelCount() const { return channelCount_; }
    /// Producer thread: copies as many whole frames of `interleaved` as fit; returns the frames taken.
    std::size_t write(std::span<const float> interleaved);
    /// Frames written and not yet played.
    std::size_t queuedFrames() const;
    /// Frames of silence played because the ring was empty.
    std::int64_t underrunFrames() const { return underrunFrames_.load(std::memory_order_relaxed); }

    /// Render thread. A format with another channel count renders silence.
    void render(std::span<float> destination, const AudioFormat& format, std::int64_t firstFrame) noexcept override;

private:
    const int channelCount_;
    const std::size_t capacityFrames_;
    std::vector<float> ring_;
    std::atomic<std::uint64_t> writtenFrames_{0};  // producer
    std::atomic<std::uint64_t> readFrames_{0};     // consumer
    std::atomic<std::int64_t> underrunFrames_{0};
};

}  // namespace Platform::Audio
