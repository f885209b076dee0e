#pragma once
// PlaybackClock: the time base a player runs on. Without audio it is the monotonic clock; when audio
// plays, the audio sink supplies a clock that follows the samples the device has played, so pictures
// stay in step with sound.

#include <cstdint>
#include <memory>

namespace Platform::Media {

class PlaybackClock {
public:
    virtual ~PlaybackClock() = default;
    /// Nanoseconds from an arbitrary origin; never decreases. Safe to call from any thread, often.
    virtual std::int64_t now() const = 0;
};

/// The process's monotonic clock (std::chrono::steady_clock).
std::shared_ptr<const PlaybackClock> monotonicClock();

}  // namespace Platform::Media
