/*
 * Passes interleaved frames from one producer to the render thread through two running frame
 * counters. Each side advances only its own counter, and does so after copying, so the other side
 * sees a frame or a free slot only once it is ready. The counters are not wrapped to the capacity;
 * their difference is the fill level, which tells a full ring from an empty one.
 */
#include "Platform/Audio/RingBufferSource.h"

#include <algorithm>

namespace Platform::Audio {

// Both sizes are raised to at least 1, because later code divides by the channel count and takes
// remainders by the capacity.
RingBufferSource::RingBufferSource(int channelCount, std::size_t capacityFrames)
    : channelCount_(std::max(channelCount, 1)),
      capacityFrames_(std::max<std::size_t>(capacityFrames, 1)),
      ring_(capacityFrames_ * static_cast<std::size_t>(channelCount_), 0.0f) {}

std::size_t RingBufferSource::write(std::span<const float> interleaved) {
    const auto channels = static_cast<std::size_t>(channelCount_);
    const std::uint64_t written = writtenFrames_.load(std::memory_order_relaxed);
    // Pairs with the release store in render: a slot counted as free here has already been copied
    // out.
    const std::uint64_t read = readFrames_.load(std::memory_order_acquire);
    // With capacity 4, written 10 and read 7, three frames are queued, one fits, and it goes to
    // slot 10 % 4 = 2.
    const std::size_t room = capacityFrames_ - static_cast<std::size_t>(written - read);
    const std::size_t frames = std::min(room, interleaved.size() / channels);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t slot = static_cast<std::size_t>((written + f) % capacityFrames_);
        std::copy_n(interleaved.data() + f * channels, channels, ring_.data() + slot * channels);
    }
    writtenFrames_.store(written + frames, std::memory_order_release);
    return frames;
}

std::size_t RingBufferSource::queuedFrames() const {
    return static_cast<std::size_t>(writtenFrames_.load(std::memory_order_acquire) -
                                    readFrames_.load(std::memory_order_acquire));
}

void RingBufferSource::render(std::span<float> destination, const AudioFormat& format, std::int64_t) noexcept {
    // Nothing is written, consumed or counted as an underrun here; the silence comes from the
    // caller having zeroed the buffer, as PlayerNode does.
    if (format.channelCount != channelCount_) return;
    const auto channels = static_cast<std::size_t>(channelCount_);
    const std::size_t wanted = destination.size() / channels;
    const std::uint64_t read = readFrames_.load(std::memory_order_relaxed);
    const std::uint64_t written = writtenFrames_.load(std::memory_order_acquire);
    const std::size_t frames = std::min(wanted, static_cast<std::size_t>(written - read));
    for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t slot = static_cast<std::size_t>((read + f) % capacityFrames_);
        std::copy_n(ring_.data() + slot * channels, channels, destination.data() + f * channels);
    }
    readFrames_.store(read + frames, std::memory_order_release);
    // If 512 frames are wanted and 200 are queued, 312 are counted and the tail of the destination
    // stays as the caller left it.
    if (frames < wanted)
        underrunFrames_.fetch_add(static_cast<std::int64_t>(wanted - frames), std::memory_order_relaxed);
}

}  // namespace Platform::Audio
