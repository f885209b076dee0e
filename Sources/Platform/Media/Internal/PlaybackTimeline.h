#pragma once
// Internal to Platform/Media: how a player's item time runs on its clock. Item time = anchor item time
// + rate × (clock − anchor clock time), with the rate taken as 0 while a seek is pending, so time holds
// at the seek's target until its frame is shown. Not thread-safe: the player guards it with its lock.

#include <cstdint>
#include <memory>

#include "Platform/Core/MediaTime.h"
#include "Platform/Media/PlaybackClock.h"
#include "Platform/Media/VideoOutput.h"

namespace Platform::Media::Internal {

struct PlaybackTimeline {
    std::shared_ptr<const PlaybackClock> clock;
    double rate = 0;  ///< as asked
    Core::MediaTime anchorItemTime;
    std::int64_t anchorClockTime = 0;
    bool seekPending = false;

    double effectiveRate() const { return seekPending ? 0.0 : rate; }
    std::int64_t now() const { return clock->now(); }
    /// The item time at clock time `clockTime`, in nanoseconds.
    std::int64_t itemNanosecondsAt(std::int64_t clockTime) const;
    /// The item time at `clockTime`: exactly the anchor while time holds; invalid without an anchor.
    Core::MediaTime itemTimeAt(std::int64_t clockTime) const;
    /// The clock time at which item time reaches `itemNanoseconds`; only while time runs.
    std::int64_t clockTimeAt(std::int64_t itemNanoseconds) const;
    /// Makes the present the anchor: later changes of rate or clock go on from here.
    void reanchor(std::int64_t clockTime);
    /// Jumps to `time` now.
    void jump(const Core::MediaTime& time, std::int64_t clockTime);
    PlaybackTimebase timebase() const { return {clock, anchorClockTime, anchorItemTime, effectiveRate()}; }
};

}  // namespace Platform::Media::Internal
