#include "ViewerKit/TransportController.h"

#include <utility>

#include "Platform/Core/MainExecutor.h"
#include "ViewerKit/FrameStepper.h"
#include "ViewerKit/Internal/ExactSeekAwaiter.h"
#include "ViewerKit/Internal/StartDetached.h"
#include "ViewerKit/PlayerPlaybackTarget.h"

namespace ViewerKit {

using CoreMediaPlus::Rational;
using Platform::Core::MediaTime;

namespace {

// Two targets over the same media player are the same player.
const void* playerIdentity(const std::shared_ptr<PlaybackTarget>& target) {
    if (!target) return nullptr;
    if (auto player = target->mediaPlayer()) return player.get();
    return target.get();
}

}  // namespace

TransportController::TransportController() = default;

TransportController::~TransportController() { removeTimeObserver(); }

void TransportController::setPlayer(std::shared_ptr<PlaybackTarget> player) {
    removeTimeObserver();
    const bool differs = playerIdentity(currentPlayer_) != playerIdentity(player);
    currentPlayer_ = std::move(player);
    if (differs) {
        // Seeks still running on the player replaced may end long after it is gone (when it is finally
        // destroyed); the new player's time reports take over. The newest seek's target is where the user
        // asked to be and where the new player is put, so it is the playhead now; steps still start from it
        // until the new player's first report.
        settledSeeks_ = seeksStarted_;
        if (!currentPlayer_) pendingSeekTarget_.reset();
        if (pendingSeekTarget_) {
            storeTime(*pendingSeekTarget_);
            timePublisher_.publish(*pendingSeekTarget_);
        }
        changed_.emit(Property::currentPlayer);
    }
    installTimeObserver();
}

void TransportController::setPlayer(std::shared_ptr<Platform::Media::Player> player) {
    setPlayer(player ? std::make_shared<PlayerPlaybackTarget>(std::move(player)) : std::shared_ptr<PlaybackTarget>());
}

void TransportController::installTimeObserver() {
    if (!currentPlayer_) return;
    std::weak_ptr<Lifetime> alive = lifetime_;
    const PlaybackTarget* observed = currentPlayer_.get();
    timeObserver_ = currentPlayer_->addPeriodicTimeObserver(MediaTime(1, 60), Platform::Core::mainExecutor(),
                                                            [this, alive, observed](const MediaTime& time) {
                                                                // A tick already on its way when its player was
                                                                // replaced must not move the playhead.
                                                                if (alive.expired() || currentPlayer_.get() != observed)
                                                                    return;
                                                                handleTick(time);
                                                            });
}

void TransportController::removeTimeObserver() {
    if (!timeObserver_) return;
    // The token always belongs to the attached player: setPlayer removes it before replacing the player.
    if (currentPlayer_) currentPlayer_->removeTimeObserver(*timeObserver_);
    timeObserver_.reset();
}

void TransportController::handleTick(const MediaTime& playerTime) {
    // While a seek is under way a tick carries either the time from before it (sent before the player had
    // the seek) or the seek's own target: the seek's end sets the playhead, and an old tick must not pull
    // it back meanwhile.
    if (seeksStarted_ != settledSeeks_) return;
    pendingSeekTarget_.reset();
    const Rational time(playerTime);
    storeTime(time);
    timePublisher_.publish(time);
}

void TransportController::storeTime(const Rational& time) {
    if (time == currentTime_) return;
    currentTime_ = time;
    changed_.emit(Property::currentTime);
}

void TransportController::setState(TransportState state) {
    transportState_ = state;
    changed_.emit(Property::transportState);
}

void TransportController::play() {
    if (currentPlayer_) currentPlayer_->play();
    setState(TransportState::playing());
}

void TransportController::playFrom(const Rational& time) {
    Internal::startDetached(seek(time));
    play();
}

void TransportController::pause() {
    if (currentPlayer_) currentPlayer_->pause();
    setState(TransportState::paused());
}

void TransportController::stop() {
    if (currentPlayer_) {
        currentPlayer_->pause();
        // Seeks still running are stale; the stop's own is numbered like any seek, so a tick sent before the
        // player had it cannot show the old time again.
        settledSeeks_ = seeksStarted_;
        Internal::startDetached(landQuietly(seekPlayer(Rational::zero())));
    } else {
        settledSeeks_ = seeksStarted_;
        pendingSeekTarget_.reset();
    }
    storeTime(Rational::zero());
    setState(TransportState::stopped());
    timePublisher_.publish(Rational::zero());
}

void TransportController::shuttle(double speed) {
    if (currentPlayer_) currentPlayer_->setRate(static_cast<float>(speed));
    setState(TransportState::shuttling(speed));
}

Platform::Core::Task<std::optional<Rational>> TransportController::seekPlayer(Rational time) {
    const std::uint64_t seekNumber = ++seeksStarted_;
    pendingSeekTarget_ = time;
    std::weak_ptr<Lifetime> alive = lifetime_;
    // The frame holds no reference to the player while it waits: the player holds the completion,
    // and a player released mid-seek drops it, which still ends this wait.
    co_await Internal::ExactSeekAwaiter(*currentPlayer_, time.mediaTime());
    // Resumed on the main executor; the controller may be gone by now.
    if (alive.expired()) co_return std::nullopt;
    // Overtaken: a later seek has landed, or a stop or another player has set the time since it began.
    if (seekNumber <= settledSeeks_) co_return std::nullopt;
    settledSeeks_ = seekNumber;
    if (seekNumber != seeksStarted_) {
        // Cut short by a later seek still under way (a drag along the ruler, a play from a pre-roll): the
        // playhead goes where the user asked last, not back to this older place.
        co_return pendingSeekTarget_;
    }
    pendingSeekTarget_.reset();
    co_return time;
}

Platform::Core::Task<> TransportController::landQuietly(Platform::Core::Task<std::optional<Rational>> seek) {
    co_await std::move(seek);
}

Platform::Core::Task<> TransportController::seek(Rational time) {
    if (currentPlayer_) {
        const std::optional<Rational> landed = co_await seekPlayer(time);
        if (!landed) co_return;
        time = *landed;
    } else {
        settledSeeks_ = seeksStarted_;
        pendingSeekTarget_.reset();
    }
    storeTime(time);
    timePublisher_.publish(time);
}

Rational TransportController::stepOrigin() const { return pendingSeekTarget_.value_or(currentTime_); }

void TransportController::stepForward(std::int64_t frames, const Rational& frameRate) {
    Internal::startDetached(seek(FrameStepper().stepForward(frames, frameRate, stepOrigin())));
}

void TransportController::stepBackward(std::int64_t frames, const Rational& frameRate) {
    Internal::startDetached(seek(FrameStepper().stepBackward(frames, frameRate, stepOrigin())));
}

}  // namespace ViewerKit
