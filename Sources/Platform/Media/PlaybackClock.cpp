/*
 * Reads steady_clock in nanoseconds through a single shared instance, created on first use;
 * initialisation of the local static is thread-safe, so concurrent first callers get the same
 * clock.
 */
#include "Platform/Media/PlaybackClock.h"

#include <chrono>

namespace Platform::Media {

namespace {

class MonotonicClock final : public PlaybackClock {
public:
    std::int64_t now() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

}  // namespace

std::shared_ptr<const PlaybackClock> monotonicClock() {
    static const auto clock = std::make_shared<const MonotonicClock>();
    return clock;
}

}  // namespace Platform::Media
