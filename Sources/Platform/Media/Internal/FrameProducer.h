#pragma once
// Internal to Platform/Media: decides which frames a player decodes next, by how it plays.
//
// - Forward at up to twice normal speed: every frame, in order, until production falls behind the clock:
//   then the player names a catch-up time and the producer jumps to the frame there (the decoders decode on
//   to it; the frames between are not composed), so a late picture is skipped rather than shown late.
// - Backward at up to twice normal speed: runs of frames decoded forward from a key frame and handed
//   out last first (at most `reverseRunLength` frames per run, so memory stays bounded in long groups
//   of pictures).
// - Faster, either way (shuttle): frames near a moving target time. Forward decodes on while that keeps
//   up and jumps to the key frame before the target when one lies ahead; backward shows key frames
//   only, each as soon as the target passes it.
//
// Every restart (a seek, a new direction) first hands out the exact frame at its time. One producer is
// used by one thread at a time.

#include <optional>
#include <vector>

#include "Platform/Core/MediaTime.h"
#include "Platform/Media/Internal/PlaybackVideoSource.h"
#include "Platform/Media/VideoFrame.h"

namespace Platform::Media::Internal {

enum class ProductionMode { forward, reverse, shuttleForward, shuttleReverse };

/// The mode for playing at `rate`; at rate 0 the previous mode stays.
ProductionMode productionModeFor(double rate, ProductionMode previous);
inline bool isReverse(ProductionMode mode) {
    return mode == ProductionMode::reverse || mode == ProductionMode::shuttleReverse;
}
inline bool isShuttle(ProductionMode mode) {
    return mode == ProductionMode::shuttleForward || mode == ProductionMode::shuttleReverse;
}

struct Production {
    std::vector<VideoFrame> frames;  ///< in play order
    bool finished = false;           ///< the end of the item in this direction is reached
};

class FrameProducer {
public:
    static constexpr int reverseRunLength = 12;

    explicit FrameProducer(PlaybackVideoSource& source) : source_(source) {}

    /// Starts over in `mode` at `time`; the next `produce` hands out the frame at that time.
    void restart(ProductionMode mode, const Core::MediaTime& time);
    /// The next frames. `target` is the item time the frames should be near: in shuttle modes always, going
    /// forward only to catch up (a time past the next frame; otherwise invalid). An empty, unfinished result
    /// means nothing is due yet. Throws MediaError.
    Production produce(const Core::MediaTime& target);

private:
    Production produceReverseRun();
    Production produceShuttleForward(const Core::MediaTime& target);
    Production produceShuttleReverse(const Core::MediaTime& target);
    Core::MediaTime clampedToItem(const Core::MediaTime& time) const;

    PlaybackVideoSource& source_;
    ProductionMode mode_ = ProductionMode::forward;
    Core::MediaTime restartTime_;
    bool restartPending_ = false;
    bool finished_ = false;
    std::optional<Core::MediaTime> lastTime_;  ///< of the last frame handed out
    Core::MediaTime lastDuration_{1, 30};
};

}  // namespace Platform::Media::Internal
