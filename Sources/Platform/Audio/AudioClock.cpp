/*
 * Publishes a playback position to reader threads through four atomic fields and a sequence
 * counter. beginBuffer() and freeze() read the last snapshot and write back a changed one, so two
 * writers must not overlap. Readers take a consistent copy and work out the current frame from it
 * and the steady clock.
 */
#include "Platform/Audio/AudioClock.h"

#include <algorithm>
#include <thread>

#include "Platform/Core/IntegerMath.h"

namespace Platform::Audio {

AudioClock::AudioClock(int sampleRate) : sampleRate_(sampleRate > 0 ? sampleRate : 1) {}

std::int64_t AudioClock::nowNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

AudioClock::Snapshot AudioClock::read() const {
    for (;;) {
        const auto before = sequence_.load();
        if (before % 2 == 0) {
            Snapshot s{startFrame_.load(), bufferFrames_.load(), startNanos_.load(), running_.load()};
            // A changed count means a write overlapped these loads and may have mixed two buffers,
            // so the copy is dropped.
            if (sequence_.load() == before) return s;
        }
        std::this_thread::yield();
    }
}

void AudioClock::write(const Snapshot& s) {
    // Only the render thread (or an offline puller, never at the same time) writes.
    sequence_.fetch_add(1);
    startFrame_.store(s.startFrame);
    bufferFrames_.store(s.bufferFrames);
    startNanos_.store(s.startNanos);
    running_.store(s.running);
    sequence_.fetch_add(1);
}

std::int64_t AudioClock::framesRendered() const {
    const auto s = read();
    return s.startFrame + s.bufferFrames;
}

std::int64_t AudioClock::currentFrame() const {
    const auto s = read();
    if (!s.running) return s.startFrame + s.bufferFrames;
    const auto elapsedNanos = std::max<std::int64_t>(0, nowNanos() - s.startNanos);
    // 128-bit product: elapsed nanoseconds times the rate overflows 64 bits after about two days.
    const auto elapsedFrames =
        static_cast<std::int64_t>(static_cast<Core::Int128>(elapsedNanos) * sampleRate_ / 1'000'000'000);
    // At 48000 Hz, 5 ms into a 512-frame buffer that starts at 1024 gives 1264; after 20 ms the
    // 960 elapsed frames are cut to 512, giving 1536.
    return s.startFrame + std::min(elapsedFrames, s.bufferFrames);
}

Core::MediaTime AudioClock::time() const { return Core::MediaTime(currentFrame(), sampleRate_); }

void AudioClock::beginBuffer(std::int64_t frames, bool running) {
    const auto previous = read();
    // The new start is the old end, the highest frame currentFrame() could have reported, so the
    // position cannot step back.
    write({previous.startFrame + previous.bufferFrames, frames, nowNanos(), running});
}

void AudioClock::freeze() {
    auto s = read();
    s.running = false;
    write(s);
}

}  // namespace Platform::Audio
