#pragma once
// TransportController: the one playback controller over the attached player. It holds the playhead time
// as an exact Rational, the transport state and the player; it plays, pauses, stops, shuttles, seeks
// exactly and steps by frames, and publishes the playhead sixty times a second while the player's time
// moves (through the player's periodic time observer).
//
// Threads: the controller lives on the main executor. Every method is called there; observer ticks and
// seek completions are delivered there too, so the time has a single writer. Ticks from a player that
// has since been replaced are ignored, and so are ticks that arrive while a seek is under way: they carry
// the time from before the seek (sent before the player had it) or its target, and the seek's end sets the
// time. A seek that ends after a later one has landed, or after a stop or a change of player, leaves the
// time alone: a player released mid-seek may end its seeks long after it was replaced.
//
// Frame steps start from the target of the latest seek still pending, or else from `currentTime`, so
// steps issued faster than the player seeks (a held step key) advance one frame each.
//
// Observation: `changed` announces a property: `currentTime` only when the value differs,
// `transportState` on every assignment, `currentPlayer` only when a different player is set.

#include <cstdint>
#include <memory>
#include <optional>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Signal.h"
#include "Platform/Core/Task.h"
#include "ViewerKit/PlaybackTarget.h"
#include "ViewerKit/TimePublisher.h"
#include "ViewerKit/TransportState.h"

namespace ViewerKit {

class TransportController {
public:
    enum class Property { currentTime, transportState, currentPlayer };

    /// Time 0/1, state `stopped`, no player.
    TransportController();
    /// Removes the time observer from the attached player.
    ~TransportController();
    TransportController(const TransportController&) = delete;
    TransportController& operator=(const TransportController&) = delete;

    const CoreMediaPlus::Rational& currentTime() const { return currentTime_; }
    const TransportState& transportState() const { return transportState_; }
    const std::shared_ptr<PlaybackTarget>& currentPlayer() const { return currentPlayer_; }
    /// True only in the state `playing`; shuttling, at any speed, is not playing.
    bool isPlaying() const { return transportState_.kind() == TransportState::Kind::playing; }
    TimePublisher& timePublisher() { return timePublisher_; }
    Platform::Core::Signal<Property>& changed() { return changed_; }

    /// Attaches `player` (null detaches): removes the observer from the previous player and installs a
    /// periodic observer of 1/60 s, delivered on the main executor, on the new one.
    void setPlayer(std::shared_ptr<PlaybackTarget> player);
    /// Attaches a media-layer player through a PlayerPlaybackTarget.
    void setPlayer(std::shared_ptr<Platform::Media::Player> player);

    void play();
    /// Starts an exact seek to `time` and plays from there: the player holds its time until the seek has
    /// landed, so nothing is heard or shown from where the playhead was. Returns at once, in the state `playing`.
    void playFrom(const CoreMediaPlus::Rational& time);
    void pause();
    /// Pauses, seeks the player to zero, and publishes time zero in the state `stopped`.
    void stop();
    /// Sets the player's rate to `speed` (negative plays backwards); state `shuttling` with the speed.
    void shuttle(double speed);

    /// Seeks the player exactly to `time`; finishes once the player's seek has ended (finished or
    /// interrupted), having stored and published `time` unless a later seek has landed or a stop or another
    /// player has come since. Without a player it stores and publishes at once.
    Platform::Core::Task<> seek(CoreMediaPlus::Rational time);
    /// Starts a seek `frames` frames (at `frameRate` frames per second) after the step origin; returns at once.
    void stepForward(std::int64_t frames, const CoreMediaPlus::Rational& frameRate);
    /// The same backwards, clamped at zero.
    void stepBackward(std::int64_t frames, const CoreMediaPlus::Rational& frameRate);
    /// Where the next frame step starts: the target of the latest seek still pending, else `currentTime`.
    CoreMediaPlus::Rational stepOrigin() const;

private:
    struct Lifetime {};

    void installTimeObserver();
    void removeTimeObserver();
    void handleTick(const Platform::Core::MediaTime& playerTime);
    void storeTime(const CoreMediaPlus::Rational& time);
    // Seeks the attached player exactly; ends with the time the playhead takes, or none when the seek no
    // longer owns it.
    Platform::Core::Task<std::optional<CoreMediaPlus::Rational>> seekPlayer(CoreMediaPlus::Rational time);
    // A stop's seek: the stop has set the time already.
    static Platform::Core::Task<> landQuietly(Platform::Core::Task<std::optional<CoreMediaPlus::Rational>> seek);
    void setState(TransportState state);

    CoreMediaPlus::Rational currentTime_;
    TransportState transportState_ = TransportState::stopped();
    std::shared_ptr<PlaybackTarget> currentPlayer_;
    std::optional<PlaybackTarget::ObserverID> timeObserver_;
    TimePublisher timePublisher_{CoreMediaPlus::Rational::zero()};
    Platform::Core::Signal<Property> changed_;

    // Seeks are numbered as they start. Those numbered up to `settledSeeks_` can no longer set the time:
    // they have ended, a later one has landed, or a stop or a change of player came after them.
    std::uint64_t seeksStarted_ = 0;
    std::uint64_t settledSeeks_ = 0;
    // The newest seek's target while it runs (and, after a change of player, until the new one reports).
    std::optional<CoreMediaPlus::Rational> pendingSeekTarget_;

    // Callbacks hold it weakly, so one that arrives after the controller is gone does nothing.
    std::shared_ptr<Lifetime> lifetime_ = std::make_shared<Lifetime>();
};

}  // namespace ViewerKit
