#pragma once
// PlaybackStatistics: counters of the frames a player presented, for benchmarks and diagnostics.

#include <cstdint>

namespace Platform::Media {

struct PlaybackStatistics {
    std::int64_t presentedFrames = 0;
    /// Presented more than half a frame's duration (in clock time) after they were due.
    std::int64_t lateFrames = 0;
    /// Decoded but never presented, because a later frame was already due.
    std::int64_t droppedFrames = 0;
};

}  // namespace Platform::Media
