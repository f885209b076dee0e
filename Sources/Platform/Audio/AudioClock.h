#pragma once
// AudioClock: the time of an audio output, counted in frames the output has rendered, usable as the
// master clock of playback. Readable from any thread without locking.
//
// While the output runs, the time moves smoothly through the buffer being played (interpolated with
// the steady clock from the moment the buffer was rendered, never past its end), so a reader between
// two device callbacks does not see the time stand still and then jump. The time never decreases.
// When the output stops, the clock holds at the end of the last rendered buffer.
//
// The time is that of the samples handed to the device; the device plays them `outputLatency`
// (see AudioOutput) later.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "Platform/Core/MediaTime.h"

namespace Platform::Audio {

class AudioClock {
public:
    explicit AudioClock(int sampleRate);
    AudioClock(const AudioClock&) = delete;
    AudioClock& operator=(const AudioClock&) = delete;

    int sampleRate() const { return sampleRate_; }

    /// Frames rendered so far, counting the whole of the buffer being played.
    std::int64_t framesRendered() const;
    /// The playing position in frames: interpolated within the current buffer while running.
    std::int64_t currentFrame() const;
    /// `currentFrame()` as a media time whose timescale is the sample rate.
    Core::MediaTime time() const;

    /// Render-thread side: a buffer of `frames` frames starts now. `running` false freezes the clock at
    /// the end of that buffer (used for offline pulls and when the output stops).
    void beginBuffer(std::int64_t frames, bool running);
    /// Freezes the clock at the end of the last buffer.
    void freeze();

private:
    struct Snapshot {
        std::int64_t startFrame;
        std::int64_t bufferFrames;
        std::int64_t startNanos;
        bool running;
    };
    Snapshot read() const;
    void write(const Snapshot& snapshot);
    static std::int64_t nowNanos();

    const int sampleRate_;
    // A sequence lock: odd while the render thread writes; readers retry until they see one even value.
    std::atomic<std::uint64_t> sequence_{0};
    std::atomic<std::int64_t> startFrame_{0};
    std::atomic<std::int64_t> bufferFrames_{0};
    std::atomic<std::int64_t> startNanos_{0};
    std::atomic<bool> running_{false};
};

}  // namespace Platform::Audio
