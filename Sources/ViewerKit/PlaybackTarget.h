#pragma once
// PlaybackTarget: the player operations the transport drives — play, pause, rate, plain and exact
// seeks, and a periodic time observer. `PlayerPlaybackTarget` adapts the media layer's Player; tests
// drive the transport through doubles.
//
// Contract: the transport calls every method on the main executor. An exact seek's completion runs on
// the main executor, once, in the order the seeks were asked for (a seek interrupted by a later one
// completes with `finished` false). A time observer's callback runs on the executor given to it.

#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Core/Executor.h"
#include "Platform/Core/MediaTime.h"

namespace Platform::Media {
class Player;
}

namespace ViewerKit {

class PlaybackTarget {
public:
    using ObserverID = std::uint64_t;

    virtual ~PlaybackTarget() = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    /// Negative rates play backwards; 0 pauses.
    virtual void setRate(float rate) = 0;
    /// Seeks with the player's default tolerances, without a completion.
    virtual void seek(const Platform::Core::MediaTime& time) = 0;
    /// Seeks within the tolerances and calls `completion` (on the main executor) when the seek ends.
    virtual void seek(const Platform::Core::MediaTime& time, const Platform::Core::MediaTime& toleranceBefore,
                      const Platform::Core::MediaTime& toleranceAfter,
                      std::function<void(bool finished)> completion) = 0;

    /// Calls `callback` on `executor` with the player's time every `interval` while the time advances,
    /// and when it jumps or playback starts or stops.
    virtual ObserverID addPeriodicTimeObserver(const Platform::Core::MediaTime& interval,
                                               Platform::Core::Executor& executor,
                                               std::function<void(const Platform::Core::MediaTime&)> callback) = 0;
    /// After this returns the observer's callback is not started again. Unknown ids do nothing.
    virtual void removeTimeObserver(ObserverID observer) = 0;

    /// The media player behind this target, for viewers that draw its frames; null for other targets.
    virtual std::shared_ptr<Platform::Media::Player> mediaPlayer() const { return nullptr; }
};

}  // namespace ViewerKit
